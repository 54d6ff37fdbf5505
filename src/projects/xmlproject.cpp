/*
 * Writes a studio project as an Export document and brings such a document back to the server.
 * ExportXmlProject builds the document in memory, first the Project definition and then either the
 * contents of the items or the pictures alone, and writes it to the stream at the end. For
 * reading, ReadXmlProjectContents lists what a user can choose and ReadXmlProject fills a project
 * from the definition. ImportXmlProject hands the work to TXmlImporter, which optionally runs the
 * pre-import routine, reads definition and pictures, imports the chosen contents, saves the
 * project and finally calls the post-import routine. Item names are compared and stored in the
 * server's encoding, and a name that cannot be converted costs that item and not the whole import.
 */
#include "projects/xmlproject.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classrequests.h"
#include "connection/cacheroutine.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "projects/projectnames.h"
#include "projects/tolvanproject.h"
#include "projects/xmlclass.h"
#include "projects/xmlitems.h"

#include <QIODevice>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// The writer and the reader share these two names, so a change here affects both, and documents
// written earlier would no longer be accepted.
const QString ExportTag = QStringLiteral("Export");
const QString ProjectTag = QStringLiteral("Project");

QString XmlText(const QByteArray &serverText) { return XmlTextOf(serverText); }
// Raises ETolvanUserError for text the server's code page cannot hold. Loops over items therefore
// catch it per item, through ReadItem or NameOf.
QByteArray ServerText(const QString &xmlText) { return ServerTextOf(xmlText); }

// Inside RunReported this becomes a false return; in ExportXmlProject and the reading functions it
// reaches the caller as an exception.
[[noreturn]] void RefuseDocument(const QString &message) { throw ETolvanUserError(message); }

// Counts steps of a writer onto the notifier's gauge (when there is one).
class TProgress
{
public:
    // The total has to match the number of Step calls the writer makes, or the gauge stops short
    // or runs past the end. A null notifier is allowed and turns the counting off.
    TProgress(TNotifier *notifier, int total) : FNotifier(notifier), FTotal(total)
    {
        if (FNotifier)
            FNotifier->progressSet(0);
    }
    void Step()
    {
        // The count goes up before the percentage is taken, so the last of FTotal steps reports
        // FTotal of FTotal.
        if (FNotifier)
            FNotifier->progressSet(ProgressPercent(++FDone, FTotal));
    }

private:
    TNotifier *FNotifier;
    int FTotal;
    int FDone = 0;
};

// A child of the root: after a line feed.
TXmlNode *AddRootChild(TXmlNode &Root, const QString &Tag)
{
    Root.AppendText(QStringLiteral("\n"));
    return Root.AppendElement(Tag);
}

// A null Folder leaves the attribute out, while an empty folder still writes it; classes are the
// items that pass one.
void AddProjectItem(TXmlNode &Items, const QByteArray &Name, const QByteArray *Folder, const char *Type)
{
    TXmlNode *item = AddElement(Items, QStringLiteral("ProjectItem"));
    item->SetAttribute(QStringLiteral("name"), XmlText(Name));
    if (Folder)
        item->SetAttribute(QStringLiteral("folder"), XmlText(*Folder));
    item->SetAttribute(QStringLiteral("type"), QLatin1String(Type));
}

// "class=value" lines: the text before the first '=' and the text after it.
QPair<QByteArray, QByteArray> SplitAtEquals(const QByteArray &line)
{
    // The split is at the first equals sign, so "a=b=c" gives "a" and "b=c". A line without one is
    // the name, with an empty value.
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? qMakePair(line, QByteArray()) : qMakePair(line.left(eq), line.mid(eq + 1));
}

// A picture element; an unread picture's bytes are not the picture's, so it fails the export.
void AddPicture(TXmlNode &Root, const QString &Tag, const TImageItem &Picture)
{
    // The check comes before the element is added, so no empty picture element is left in the
    // document.
    if (Picture.Unread())
        RefuseDocument(QStringLiteral("The picture '%1' could not be read from the server.").arg(XmlText(Picture.Name)));
    TXmlNode *element = AddRootChild(Root, Tag);
    // Null data is passed on as a null pointer and becomes an empty CDATA section; otherwise the
    // bytes are written as hex text.
    ExportPictureToXML(*element, Picture.Name, Picture.Data().isNull() ? nullptr : &Picture.Data());
    element->AppendText(QStringLiteral("\n"));
}

// Shared by the export with contents and the export of pictures alone. It makes one step per
// picture, so both callers count icons and images in their totals.
void AddPictures(TXmlNode &Root, const TTolvanProject &Project, TProgress &Progress)
{
    for (const auto &icon : Project.Icons) {
        AddPicture(Root, QStringLiteral("Icon"), *icon);
        Progress.Step();
    }
    for (const auto &image : Project.Images) {
        AddPicture(Root, QStringLiteral("Image"), *image);
        Progress.Step();
    }
}

// Runs an item writer of xmlitems.h; its failure raises naming the item.
template <typename Writer>
void AddContent(TXmlNode &Root, const QString &Tag, const QByteArray &Name, Writer writer)
{
    // The element joins the document before the writer fills it, so a failed writer leaves a
    // partial element behind. That does no harm to the stream, because the exception ends the
    // export before anything is written.
    TXmlNode *element = AddRootChild(Root, Tag);
    QString reason;
    if (!writer(*element, &reason))
        RefuseDocument(QStringLiteral("%1 '%2': %3").arg(Tag, XmlText(Name), reason));
    element->AppendText(QStringLiteral("\n"));
}

} // namespace

// Creates a document with nothing but its root and hands ownership to the caller. The writers then
// append their children to that root.
std::unique_ptr<TXmlDocument> CreateProjectDocument()
{
    auto document = std::make_unique<TXmlDocument>();
    TXmlNode *root = document->CreateRoot(ExportTag);
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    root->SetAttribute(QStringLiteral("version"), QStringLiteral("8"));
    root->SetAttribute(QStringLiteral("exporter"), QStringLiteral("Tolvan Developer"));
    return document;
}

// Gives the time in the short date and long time format of the system locale, in local time, so
// the text differs between machines and is meant for display.
QString XmlLastModified(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    // In a Qt time format the letter t stands for the time zone. Removing it turns "h:mm:ss AP t"
    // into "h:mm:ss AP " and trimming drops the space it leaves.
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' '
        + local.time().toString(locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed());
}

// ---- Writers

bool ExportProjectToXML(TXmlNode &Root, const TTolvanProject &Project, const QString &LastModified,
                        TNotifier *Progress, QString *Error)
{
    return RunReported(Error, [&] {
        // The 2 at the end stands for the Items and ApplicationSetting sections, which make one
        // step each when they are complete.
        const int total = Project.Classes.Count() + Project.Includes.Count() + Project.Routines.Count()
            + Project.Globals.Count() + Project.CSP.Count() + Project.Icons.Count() + Project.Images.Count()
            + int(Project.AUTO.size()) + Project.StringTables.Count() + 2;
        TProgress progress(Progress, total);
        TXmlNode *project = AddRootChild(Root, ProjectTag);
        project->SetAttribute(QStringLiteral("name"), XmlText(Project.Name));
        project->SetAttribute(QStringLiteral("LastModified"), LastModified);

        TXmlNode *items = AddElement(*project, QStringLiteral("Items"));
        for (const auto &cls : Project.Classes) {
            AddProjectItem(*items, cls->Name, &cls->Folder, "CLS");
            progress.Step();
        }
        // The pre/post-action and hook routines stand once, under their own types.
        const auto ownRoutine = [&](const QByteArray &name) {
            return name == Project.PrePostRoutine || name == Project.HookRoutine;
        };
        // Includes and routines are both written as MAC; a reader tells them apart by the .INC
        // extension of the name.
        for (const TRoutineItems *routines : {&Project.Includes, &Project.Routines})
            for (const auto &routine : *routines) {
                if (!ownRoutine(routine->Name))
                    AddProjectItem(*items, routine->Name, nullptr, "MAC");
                // The step is made for a routine left out here too, because the total counts the
                // full lists.
                progress.Step();
            }
        // Written whether or not the routine is in the project's lists. ReadXmlProject adds such
        // an item as a routine and also sets it as the pre/post-action routine, so one entry
        // restores both.
        if (!Project.PrePostRoutine.isEmpty())
            AddProjectItem(*items, Project.PrePostRoutine, nullptr, "PREPOST");
        if (!Project.HookRoutine.isEmpty())
            AddProjectItem(*items, Project.HookRoutine, nullptr, "HOOK");
        // Covers the kinds that need nothing but name and type; globals stay outside because their
        // name is normalised first.
        const auto addAll = [&](const auto &list, const char *type) {
            for (const auto &item : list) {
                AddProjectItem(*items, item->Name, nullptr, type);
                progress.Step();
            }
        };
        // A project may name its global without the caret ("Demo.PersonD"): the same global.
        for (const auto &global : Project.Globals) {
            AddProjectItem(*items, ProjectGlobalName(global->Name), nullptr, "GLB");
            progress.Step();
        }
        addAll(Project.CSP, "CSP");
        addAll(Project.Icons, "ICO");
        addAll(Project.Images, "IMG");
        EndElement(*items, QStringLiteral("\n"));
        progress.Step();

        TXmlNode *settings = AddElement(*project, QStringLiteral("ApplicationSetting"));
        AddTextElement(*settings, QStringLiteral("AppTitle"), XmlText(Project.AppTitle));
        AddTextElement(*settings, QStringLiteral("HelpFile"), XmlText(Project.HelpFile));
        AddTextElement(*settings, QStringLiteral("LogoImage"), XmlText(Project.AppLogo));
        // Written as a plain number. The reader takes text that is not a number as -1.
        AddTextElement(*settings, QStringLiteral("LogoTime"), QString::number(Project.AppLogoTime));
        AddTextElement(*settings, QStringLiteral("AppIcon"), XmlText(Project.MainIcon));
        AddTextElement(*settings, QStringLiteral("DefaultLocale"), XmlText(Project.MainLocale));
        AddTextElement(*settings, QStringLiteral("SingleInstance"),
                       Project.RunSingleCopy ? QStringLiteral("1") : QStringLiteral("0"));
        EndElement(*settings, QStringLiteral("\n"));
        progress.Step();

        TXmlNode *forms = AddElement(*project, QStringLiteral("ApplicationForms"));
        forms->SetAttribute(QStringLiteral("MainForm"), XmlText(Project.MainForm));
        // An entry is one "class=oref" line, split into two attributes here and joined into the
        // same form by ReadXmlProject.
        for (const QByteArray &line : Project.AUTO) {
            const auto [cls, oref] = SplitAtEquals(line);
            TXmlNode *form = AddElement(*forms, QStringLiteral("AUTO"));
            form->SetAttribute(QStringLiteral("classname"), XmlText(cls));
            form->SetAttribute(QStringLiteral("oref"), XmlText(oref));
            progress.Step();
        }
        EndElement(*forms, QStringLiteral("\n"));

        for (const auto &table : Project.StringTables) {
            TXmlNode *element = AddElement(*project, QStringLiteral("StringTable"));
            element->SetAttribute(QStringLiteral("Locale"), XmlText(table->Locale));
            // Strings are kept as "id=text" lines; a text may itself contain equals signs, since
            // the split is made at the first one.
            for (const QByteArray &line : table->Strings) {
                const auto [id, text] = SplitAtEquals(line);
                TXmlNode *item = AddElement(*element, QStringLiteral("ITEM"));
                item->SetAttribute(QStringLiteral("id"), XmlText(id));
                item->SetAttribute(QStringLiteral("string"), XmlText(text));
            }
            EndElement(*element, QStringLiteral("\n"));
            progress.Step();
        }
        EndElement(*project, QStringLiteral("\n"));
    });
}

// Writes the contents of the project's items below the root, beside the Project element. Classes
// come from the loaded models the caller passes, pictures from the project itself, and routines,
// pages and globals are fetched from the server one by one. The first item that fails ends the
// export.
bool ExportProjectItemsToXML(TMConnect &Connection, TXmlNode &Root, const TTolvanProject &Project,
                             const QList<const TCacheClass *> &Classes, TNotifier *Progress, QString *Error)
{
    return RunReported(Error, [&] {
        TProgress progress(Progress, Project.Classes.Count() + Project.Icons.Count() + Project.Images.Count()
                                         + Project.Includes.Count() + Project.Routines.Count() + Project.CSP.Count()
                                         + Project.Globals.Count());
        for (const auto &item : Project.Classes) {
            // The list may contain null entries, so the pointer is tested before its name is
            // compared.
            const auto found = std::find_if(Classes.begin(), Classes.end(),
                                            [&](const TCacheClass *cls) { return cls && cls->Name == item->Name; });
            // A class missing from the list fails the export; leaving it out would give a document
            // whose item list names content it does not hold.
            if (found == Classes.end())
                RefuseDocument(QStringLiteral("Class '%1' not found!").arg(XmlText(item->Name)));
            TXmlNode *element = AddRootChild(Root, QStringLiteral("Class"));
            ExportClassToXML(*element, **found);
            progress.Step();
        }
        for (const TRoutineItems *routines : {&Project.Includes, &Project.Routines})
            for (const auto &routine : *routines) {
                AddContent(Root, QStringLiteral("Routine"), routine->Name, [&](TXmlNode &element, QString *reason) {
                    return ExportRoutineToXML(Connection, element, routine->Name, reason);
                });
                progress.Step();
            }
        for (const auto &page : Project.CSP) {
            AddContent(Root, QStringLiteral("CSP"), page->Name, [&](TXmlNode &element, QString *reason) {
                return ExportCSPToXML(Connection, element, page->Name, page->Path, reason);
            });
            progress.Step();
        }
        for (const auto &global : Project.Globals) {
            // The same normalised name as in the definition, so the element's top Sub matches the
            // GLB entry when the document is read again.
            const QByteArray reference = ProjectGlobalName(global->Name);
            AddContent(Root, QStringLiteral("Global"), reference, [&](TXmlNode &element, QString *reason) {
                return ExportGlobalToXML(Connection, element, reference, reason);
            });
            progress.Step();
        }
        AddPictures(Root, Project, progress);
    });
}

// Used when the export is made without data: pictures are still written, as their bytes are held
// by the project and need no server request.
bool ExportProjectPicturesToXML(TXmlNode &Root, const TTolvanProject &Project, TNotifier *Progress, QString *Error)
{
    return RunReported(Error, [&] {
        TProgress progress(Progress, Project.Icons.Count() + Project.Images.Count());
        AddPictures(Root, Project, progress);
    });
}

void ExportXmlProject(QIODevice &stream, TMConnect &connection, const TTolvanProject &project,
                      const TXmlProjectExport &options, TNotifier &notifier)
{
    // Everything is built in memory first, so an export that fails in one of the writers leaves
    // the stream unwritten.
    auto document = CreateProjectDocument();
    TXmlNode &root = *document->Root();
    QString error;
    // The second writer starts only if the first succeeded, so error keeps the reason of the one
    // that failed. Each writer has its own TProgress, so the gauge starts again from 0 for the
    // second part.
    const bool written = ExportProjectToXML(root, project, XmlLastModified(options.When), &notifier, &error)
        && (options.WithData ? ExportProjectItemsToXML(connection, root, project, options.Classes, &notifier, &error)
                             : ExportProjectPicturesToXML(root, project, &notifier, &error));
    if (!written)
        RefuseDocument(QStringLiteral("The project could not be exported: %1").arg(error));
    // Puts the closing tag of the root on a line of its own.
    root.AppendText(QStringLiteral("\n"));
    // A failed write can leave part of the document in the stream, which is why the success
    // message comes after this test.
    if (!WriteXmlDocument(*document, stream))
        RefuseDocument(QStringLiteral("Cannot write the project file: %1").arg(stream.errorString()));
    notifier.status(QStringLiteral("Project was exported successfully!"));
}

// ---- Reading

namespace {

QString InvalidFormat(const QString &tag)
{
    return QStringLiteral("Invalid project format.\r\nTag \"%1\" not found.").arg(tag);
}

// Why an item of this type and name may not enter a project; empty when it may.
QString ItemRefusal(const QString &type, const QByteArray &name)
{
    // A type none of the branches names stays valid and gives no message; both readers then pass
    // over it because no branch of theirs matches it. Picture names are plain names, so an empty
    // one or one with a slash, backslash or colon is refused.
    bool valid = true;
    if (type == QLatin1String("CLS"))
        valid = IsValidClassName(name);
    else if (type == QLatin1String("MAC"))
        valid = IsValidProjectRoutineName(name);
    else if (type == QLatin1String("PREPOST") || type == QLatin1String("HOOK"))
        valid = IsValidProjectActionRoutine(name);
    else if (type == QLatin1String("GLB"))
        valid = IsValidProjectGlobal(name);
    else if (type == QLatin1String("CSP"))
        valid = IsValidCspUrl(name);
    else if (type == QLatin1String("ICO") || type == QLatin1String("IMG"))
        valid = !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains(':');
    if (valid)
        return {};
    return QStringLiteral("The project item '%1' of type %2 is not a valid name and is skipped.").arg(XmlText(name), type);
}

// Element children of node with this tag, in order.
QList<TXmlNode *> Children(const TXmlNode &node, const QString &tag) { return node.ChildElements(tag); }

// The content names the document holds: the names of its Class, CSP, Global, Icon and Image
// elements, and "name.type" of its Routine elements.
QSet<QString> ContentNames(const TXmlNode &root)
{
    // One set serves the different kinds of content, and names are kept as the document spells
    // them, case included. A Checksum or other element adds nothing.
    QSet<QString> names;
    for (const TXmlNode *child : root.ChildElements()) {
        const QString &tag = child->Tag();
        // A Routine element keeps name and type apart, while its ProjectItem holds them together:
        // "ABC" and "MAC" are entered as "ABC.MAC".
        if (tag == QLatin1String("Routine"))
            names.insert(child->Attribute(QStringLiteral("name")) + u'.' + child->Attribute(QStringLiteral("type")));
        else if (tag == QLatin1String("Class") || tag == QLatin1String("CSP") || tag == QLatin1String("Global")
                 || tag == QLatin1String("Icon") || tag == QLatin1String("Image"))
            names.insert(child->Attribute(QStringLiteral("name")));
    }
    return names;
}

// A ProjectItem as a reader takes it: its type and name, when the name is well formed; null
// (after a message) when it is not, or the text cannot cross into the server's code page.
struct TReadItem
{
    QString Type;
    // Kept beside the converted name because ContentNames holds XML text, and the lookup has to
    // compare like with like.
    QString XmlName;
    QByteArray Name;
};

// Converts and checks one item for both readers, so the list a user chooses from and the project
// filled later refuse the same names with the same messages.
std::optional<TReadItem> ReadItem(const TXmlNode &element, QStringList &Messages)
{
    TReadItem item{element.Attribute(QStringLiteral("type")), element.Attribute(QStringLiteral("name")), {}};
    // Caught here so that one name outside the server's code page is reported and skipped while
    // the items after it are still read.
    try {
        item.Name = ServerText(item.XmlName);
    } catch (const ETolvanUserError &e) {
        Messages.append(e.message());
        return std::nullopt;
    }
    const QString refusal = ItemRefusal(item.Type, item.Name);
    if (!refusal.isEmpty()) {
        Messages.append(refusal);
        return std::nullopt;
    }
    return item;
}

// PREPOST and HOOK items are routines with a special role, so they pass through the same lists as
// MAC items.
bool IsRoutineType(const QString &type)
{
    return type == QLatin1String("MAC") || type == QLatin1String("PREPOST") || type == QLatin1String("HOOK");
}

// The extension is the sole mark of an include, as its item type is MAC as well. The comparison is
// case-sensitive.
bool IsInclude(const QByteArray &name) { return name.endsWith(".INC"); }

} // namespace

// Parses the bytes and checks the outer shape. The caller owns the result and can rely on an
// Export root with a Project child; a failure is raised as ETolvanUserError.
std::unique_ptr<TXmlDocument> ReadXmlProjectDocument(const QByteArray &bytes)
{
    QString error;
    std::unique_ptr<TXmlDocument> document = ReadXmlDocument(bytes, &error);
    if (!document)
        RefuseDocument(error);
    const TXmlNode *root = document->Root();
    if (!root || root->Tag() != ExportTag)
        RefuseDocument(InvalidFormat(ExportTag));
    if (!root->FirstChildElement(ProjectTag))
        RefuseDocument(InvalidFormat(ProjectTag));
    return document;
}

// Returns a pointer into the document, valid as long as the document lives, or null when there is
// no root or no Project child.
const TXmlNode *ProjectElementOf(const TXmlDocument &document)
{
    const TXmlNode *root = document.Root();
    return root ? root->FirstChildElement(ProjectTag) : nullptr;
}

// Lists the items that can be offered for import: those named in Items whose content the document
// also holds, with globals as an exception. The shape is checked again because any parsed document
// may be passed in.
TXmlProjectContents ReadXmlProjectContents(const TXmlDocument &document, QStringList &Messages)
{
    const TXmlNode *root = document.Root();
    if (!root || root->Tag() != ExportTag)
        RefuseDocument(InvalidFormat(ExportTag));
    const TXmlNode *project = root->FirstChildElement(ProjectTag);
    if (!project)
        RefuseDocument(InvalidFormat(ProjectTag));
    TXmlProjectContents contents;
    contents.ProjectName = ServerText(project->Attribute(QStringLiteral("name")));
    // Without an Items section there is nothing to choose, and the result holds the project's name
    // alone.
    const TXmlNode *items = project->FirstChildElement(QStringLiteral("Items"));
    if (!items)
        return contents;
    const QSet<QString> held = ContentNames(*root);
    for (const TXmlNode *element : Children(*items, QStringLiteral("ProjectItem"))) {
        const std::optional<TReadItem> item = ReadItem(*element, Messages);
        if (!item)
            continue;
        const bool content = held.contains(item->XmlName);
        // Globals are listed without looking for their content: ExportGlobalToXML writes no name
        // attribute and puts the reference in the first Sub, so the set of names cannot answer for
        // them.
        if (item->Type == QLatin1String("GLB"))
            contents.Globals.append(item->Name);
        else if (!content)
            continue;
        else if (item->Type == QLatin1String("CLS"))
            contents.Classes.append(item->Name);
        else if (item->Type == QLatin1String("CSP"))
            contents.CSPs.append(item->Name);
        else if (item->Type == QLatin1String("ICO") || item->Type == QLatin1String("IMG"))
            contents.Pictures.append(item->Name);
        // A second test is needed because a GLB item gets past the chain above even without
        // content, and routine types are not handled in it.
        if (!content || !IsRoutineType(item->Type))
            continue;
        // The pre/post-action routine is remembered and also listed below, so the user can choose
        // it like any other routine. If there are several such items, the last one counts.
        if (item->Type == QLatin1String("PREPOST"))
            contents.PrePostRoutine = item->Name;
        (IsInclude(item->Name) ? contents.Includes : contents.Routines).append(item->Name);
    }
    return contents;
}

// Fills a project from the Project element without contacting the document's other parts. Items
// are added to what the project already holds, so callers start with a new one. Bad items, forms
// and string tables are skipped with a message and reading goes on.
void ReadXmlProject(const TXmlNode &projectElement, TTolvanProject &project, QStringList &Messages)
{
    project.Name = ServerText(projectElement.Attribute(QStringLiteral("name")));
    for (const TXmlNode *part : projectElement.ChildElements()) {
        const QString &tag = part->Tag();
        if (tag == QLatin1String("Items")) {
            for (const TXmlNode *element : Children(*part, QStringLiteral("ProjectItem"))) {
                const std::optional<TReadItem> item = ReadItem(*element, Messages);
                if (!item)
                    continue;
                const QString &type = item->Type;
                if (type == QLatin1String("CLS"))
                    project.AddClass(item->Name)->Folder = ServerText(element->Attribute(QStringLiteral("folder")));
                else if (type == QLatin1String("CSP"))
                    project.AddCSP(item->Name);
                else if (type == QLatin1String("GLB"))
                    project.AddGlobal(item->Name);
                else if (type == QLatin1String("ICO"))
                    project.AddIcon(item->Name);
                else if (type == QLatin1String("IMG"))
                    project.AddImage(item->Name);
                else if (IsRoutineType(type)) {
                    (IsInclude(item->Name) ? project.AddInclude(item->Name) : project.AddRoutine(item->Name));
                    // The role is set in addition to adding the routine, the reverse of how
                    // ExportProjectToXML writes such a routine once under its own type.
                    if (type == QLatin1String("PREPOST"))
                        project.PrePostRoutine = item->Name;
                    else if (type == QLatin1String("HOOK"))
                        project.HookRoutine = item->Name;
                }
            }
        } else if (tag == QLatin1String("ApplicationSetting")) {
            for (const TXmlNode *setting : part->ChildElements()) {
                const QString &name = setting->Tag();
                const QString text = setting->TextContent();
                if (name == QLatin1String("AppTitle"))
                    project.AppTitle = ServerText(text);
                else if (name == QLatin1String("HelpFile"))
                    project.HelpFile = ServerText(text);
                else if (name == QLatin1String("LogoImage"))
                    project.AppLogo = ServerText(text);
                else if (name == QLatin1String("LogoTime")) {
                    // "30" gives 30, while empty text or a word gives -1, which keeps an
                    // unreadable value apart from a real 0.
                    bool ok = false;
                    const qint32 time = text.trimmed().toInt(&ok);
                    project.AppLogoTime = ok ? time : -1;
                } else if (name == QLatin1String("AppIcon"))
                    project.MainIcon = ServerText(text);
                else if (name == QLatin1String("DefaultLocale"))
                    project.MainLocale = ServerText(text);
                else if (name == QLatin1String("SingleInstance"))
                    project.RunSingleCopy = text == QLatin1String("1");
            }
        } else if (tag == QLatin1String("ApplicationForms")) {
            project.MainForm = ServerText(part->Attribute(QStringLiteral("MainForm")));
            for (const TXmlNode *form : Children(*part, QStringLiteral("AUTO"))) {
                const QByteArray cls = ServerText(form->Attribute(QStringLiteral("classname")));
                // An entry without a class would be stored as a line that starts with an equals
                // sign, so it is dropped with a message.
                if (cls.isEmpty()) {
                    Messages.append(QStringLiteral("A form created at start has no class name and is skipped."));
                    continue;
                }
                // Joined into the line format that the writer splits at the first equals sign.
                project.AUTO.append(cls + '=' + ServerText(form->Attribute(QStringLiteral("oref"))));
            }
        } else if (tag == QLatin1String("StringTable")) {
            const QByteArray locale = ServerText(part->Attribute(QStringLiteral("Locale")));
            // Tested before the table is added, so a skipped table leaves no entry without a
            // locale in the project.
            if (locale.isEmpty()) {
                Messages.append(QStringLiteral("A string table without a locale is skipped."));
                continue;
            }
            TStringTableItem *table = project.StringTables.Add();
            table->Locale = locale;
            for (const TXmlNode *item : Children(*part, QStringLiteral("ITEM"))) {
                const QByteArray id = ServerText(item->Attribute(QStringLiteral("id")));
                if (id.isEmpty()) {
                    Messages.append(QStringLiteral("A string of the table '%1' has no id and is skipped.").arg(XmlText(locale)));
                    continue;
                }
                // Stored as "id=text". An empty text is kept; a missing id is not, because a
                // string is looked up by the part before the equals sign.
                table->Strings.append(id + '=' + ServerText(item->Attribute(QStringLiteral("string"))));
            }
        }
    }
}

// ---- Import

namespace {

// Carries out one import. An object is made for a single Run, since the counters, the reported
// lines and the project it fills are not reset. Failures of single items are collected in Failed
// while the work continues; a document without the needed parts, or a user who stops after a
// failed compile, ends it early.
class TXmlImporter
{
public:
    // Document, choice, connection and notifier are kept by reference and must outlive the object.
    // The root is dereferenced here, so the caller has to make sure that it exists.
    TXmlImporter(TMConnect &connection, const TXmlDocument &document, const TXmlProjectImport &choice,
                 TNotifier &notifier)
        : Connection(connection), Document(document), Root(*document.Root()), Choice(choice), Notifier(notifier),
          Project(&connection, {}, choice.HasProjectClass)
    {
    }

    // Returns true only when no item failed. False does not mean that nothing was imported: items
    // that succeeded stay on the server and the project is saved with them.
    bool Run()
    {
        // Refuses a document without Export or Project.
        // An item the selection pages could not list is one line, and the import answers failed.
        QStringList refused;
        const TXmlProjectContents listed = ReadXmlProjectContents(Document, refused);
        // ReadDefinition meets the same bad items again and produces the same lines; Fail
        // remembers them, so the user reads them once.
        for (const QString &line : refused)
            Fail(line);
        ProjectName = listed.ProjectName;
        if (ProjectName.isEmpty())
            RefuseDocument(QStringLiteral("The project document names no project."));
        // Created under its own name: a stored project of that name is replaced without a question.
        Project.Name = Project.OldName = ProjectName;
        // Empty when the document names no such routine or does not hold its text.
        PrePost = listed.PrePostRoutine;
        // Code from a file runs only when the user asked for it; otherwise the routine arrives like
        // any chosen routine.
        if (!Choice.RunPrePost || !IsChosenName(Choice.Routines, PrePost))
            PrePost.clear();
        // This comes before the other steps so that PreImport can prepare the server. On false,
        // nothing but the pre/post routine itself has been sent.
        if (!PrePost.isEmpty() && !PreImport()) {
            Fail(QStringLiteral("Pre-post routine \"%1\" was not compiled; the import was stopped.").arg(XmlText(PrePost)));
            return false;
        }

        // Covers the children of the root; ReadDefinition adds those of the Project element when
        // it reaches it.
        Total = CountChildren(Root);
        Notifier.progressSet(0);
        Status(QStringLiteral("Importing project contents..."));
        // The definition is read before the contents because imported classes are delivered into
        // this project.
        ReadDefinition();
        ImportContents();
        Project.Modified = true;
        // Saved after the contents have arrived and before PostImport is called, so that routine
        // finds the project and its items in place.
        Project.Save(false);
        if (!PrePost.isEmpty())
            RunPrePost(true);
        return !Failed;
    }

private:
    // Sends a line to the caller's own handler when there is one and otherwise to the notifier,
    // not to both. Empty lines are dropped.
    void Status(const QString &line)
    {
        if (line.isEmpty())
            return;
        if (Choice.OnStatusLine)
            Choice.OnStatusLine(line);
        else
            Notifier.status(line);
    }
    void Lines(const QStringList &lines)
    {
        for (const QString &line : lines)
            Status(line);
    }
    // Reports a line and marks the import as failed. An empty line means no failure, which lets
    // ImportClass pass on the result of DeliverImportedClass without a test. A line seen before is
    // not shown again but still counts as a failure.
    void Fail(const QString &line)
    {
        if (line.isEmpty())
            return;
        if (!Reported.contains(line))
            Status(line);
        Reported.insert(line);
        Failed = true;
    }
    void Step() { Notifier.progressSet(ProgressPercent(++Done, Total)); }
    static int CountChildren(const TXmlNode &node)
    {
        // Checksum elements are left out because neither pass makes a step for them.
        int count = 0;
        for (const TXmlNode *child : node.ChildElements())
            count += child->Tag() != QLatin1String("Checksum");
        return count;
    }
    static QByteArray RoutineKey(const TXmlNode &element)
    {
        // Gives "ABC.MAC", the form used in the lists of chosen names. The conversion may raise,
        // so ImportItem calls this through NameOf.
        return ServerText(element.Attribute(QStringLiteral("name")) + u'.' + element.Attribute(QStringLiteral("type")));
    }
    static QByteArray WithoutExtension(const QByteArray &name)
    {
        // Cuts at the last dot, since a routine name may contain dots: "A.B.MAC" gives "A.B". A
        // call of the form label^routine takes the name without its extension.
        const qsizetype dot = name.lastIndexOf('.');
        return dot < 0 ? name : name.left(dot);
    }

    // Imports and compiles the pre/post-action routine and calls its PreImport; False when the
    // user chose not to go on after a failed compile.
    bool PreImport()
    {
        Status(QStringLiteral("Importing pre-post routine..."));
        for (const TXmlNode *element : Root.ChildElements(QStringLiteral("Routine")))
            if (RoutineKey(*element).compare(PrePost, Qt::CaseInsensitive) == 0) {
                QStringList dropped;
                QString error;
                // A failed import of the routine is recorded but does not end the import by
                // itself; the existence test below decides whether the user is asked.
                if (!ImportRoutineFromXML(Connection, *element, dropped, &error))
                    Fail(error);
                break;
            }
        Status(QStringLiteral("Compiling pre-post routine..."));
        TCacheRoutine::Compile(Connection, PrePost);
        // Success of the compile is judged by whether the routine now exists. The question is
        // asked only when it does not, and the answer to go on leads to the call below all the
        // same.
        if (!TCacheRoutine::Exists(Connection, PrePost)
            && !Notifier.ask(QStringLiteral("Pre-post routine \"%1\" is not compiled successfully.\r\n"
                                            "Do you wish to continue import process?")
                                 .arg(XmlText(PrePost))))
            return false;
        Status(QStringLiteral("Process pre-post actions..."));
        RunPrePost(false);
        return true;
    }

    void RunPrePost(bool post)
    {
        // For the project Demo and the routine ABC.MAC this gives $$PreImport^ABC("Demo"). Quotes
        // in the project name are doubled, as a single one would end the string literal.
        const QByteArray expression = (post ? "$$PostImport^" : "$$PreImport^") + WithoutExtension(PrePost) + "(\""
            + DoubleQuotes(ProjectName) + "\")";
        Status(post ? QStringLiteral("Runing post import procedure...") : QStringLiteral("Runing pre import procedure..."));
        Status(QStringLiteral("w ") + XmlText(expression));
        // An error in the routine is shown as a status line and does not mark the import as
        // failed, so contents and save still follow.
        try {
            Status(XmlText(Connection.GetValue(expression)));
        } catch (const ETolvanException &e) {
            Status(QStringLiteral("Error while runing command.\r\nMessage:") + e.message());
        }
    }

    // The first pass: the project's definition and the chosen pictures' bytes.
    void ReadDefinition()
    {
        for (const TXmlNode *child : Root.ChildElements()) {
            const QString &tag = child->Tag();
            if (tag == ProjectTag) {
                // The children of the Project element join the total here and are stepped below,
                // along with one step for the element itself.
                Total += CountChildren(*child);
                QStringList messages;
                ReadXmlProject(*child, Project, messages);
                // Items skipped by the reader make the import answer false, though the rest of the
                // definition is used.
                for (const QString &line : messages)
                    Fail(line);
                // The definition is read in one call, so its steps are made together afterwards.
                for (int k = CountChildren(*child); k > 0; --k)
                    Step();
                Step();
            } else if (tag == QLatin1String("Icon") || tag == QLatin1String("Image")) {
                // A picture is matched with an item of the project, so the Project element has to
                // come before it in the document. ExportXmlProject writes them in that order.
                ReadPicture(*child, tag == QLatin1String("Icon"));
                Step();
            }
        }
        // A picture not chosen keeps the blob the server holds for it: the save leaves it alone.
        for (TImageItems *pictures : {&Project.Icons, &Project.Images})
            for (const auto &picture : *pictures)
                if (!Taken.contains(picture.get()))
                    picture->MarkUnread();
    }

    void ReadPicture(const TXmlNode &element, bool icon)
    {
        const std::optional<QByteArray> chosen =
            NameOf([&] { return ServerText(element.Attribute(QStringLiteral("name"))); });
        if (!chosen || !IsChosenName(Choice.Pictures, *chosen))
            return;
        // A copy is passed on because ImportPictureFromXML writes the name it reads into its
        // argument.
        QByteArray name = *chosen;
        // A picture element that the project's item list does not name has no place to go and is
        // passed over without a message.
        TImageItem *item = icon ? Project.FindIcon(name) : Project.FindImage(name);
        if (!item)
            return;
        QByteArray bytes;
        QString error;
        if (!ImportPictureFromXML(element, name, bytes, &error)) {
            Fail(error);
            return;
        }
        // Data is set after the text has been decoded in full. A picture refused above stays out
        // of Taken and is marked unread with those not chosen.
        item->SetData(bytes);
        Taken.insert(item);
    }

    // The item's name as the element gives it; nullopt (after a status line) when it cannot
    // cross into the server's code page.
    std::optional<QByteArray> NameOf(const std::function<QByteArray()> &name)
    {
        // The name arrives as a function so that its conversion runs inside this try; a finished
        // value would have raised in the caller.
        try {
            return name();
        } catch (const ETolvanUserError &e) {
            Fail(e.message());
            return std::nullopt;
        }
    }

    // The second pass: the chosen classes, routines, CSP pages and globals, in document order.
    void ImportContents()
    {
        // The Project element and pictures were handled in the first pass and fall through to the
        // continue, without a second step.
        for (const TXmlNode *child : Root.ChildElements()) {
            const TXmlNode &element = *child;
            const QString &tag = element.Tag();
            if (tag == QLatin1String("Class"))
                ImportClass(element);
            else if (tag == QLatin1String("Routine"))
                ImportItem([&] { return RoutineKey(element); },
                           [&](const QByteArray &key) { return IsInclude(key) ? Choice.Includes : Choice.Routines; },
                           "Importing routine '%1'...",
                           [&](const QByteArray &, QStringList &messages, QString *error) {
                               // The routine's name is read from the element again, so the key
                               // serves for the choice and the status line.
                               return ImportRoutineFromXML(Connection, element, messages, error);
                           },
                           Choice.OnRoutineImported);
            else if (tag == QLatin1String("CSP"))
                ImportItem([&] { return CSPUrlOfElement(element); }, [&](const QByteArray &) { return Choice.CSPs; },
                           "Importing CSP file '%1'...",
                           [&](const QByteArray &, QStringList &, QString *error) {
                               return ImportCSPFromXML(Connection, element, error);
                           },
                           Choice.OnCSPImported);
            else if (tag == QLatin1String("Global"))
                ImportItem([&] { return GetGlobalNameFromXML(element); },
                           [&](const QByteArray &) { return Choice.Globals; }, "Importing global '%1'...",
                           [&](const QByteArray &name, QStringList &, QString *error) {
                               // The name is passed in because ImportGlobalFromXML compares it
                               // with the reference the element holds before it replaces anything.
                               return ImportGlobalFromXML(Connection, element, name, error);
                           },
                           Choice.OnGlobalImported);
            else
                continue;
            // Made for an item that was not chosen or that failed as well, since the total counts
            // elements and not successes.
            Step();
        }
    }

    // One routine, CSP page or global: when its name is chosen, a status line, the reader, its
    // messages, and the event on success.
    void ImportItem(const std::function<QByteArray()> &name,
                    const std::function<QList<QByteArray>(const QByteArray &)> &chosen, const char *status,
                    const std::function<bool(const QByteArray &, QStringList &, QString *)> &reader,
                    const std::function<void()> &onImported)
    {
        // The list to search depends on the key for routines, where includes and other routines
        // are chosen separately, so it is asked for after the key is known.
        const std::optional<QByteArray> key = NameOf(name);
        if (!key || !IsChosenName(chosen(*key), *key))
            return;
        Status(QString::fromLatin1(status).arg(XmlText(*key)));
        QStringList messages;
        QString error;
        const bool imported = reader(*key, messages, &error);
        // Messages of the reader are shown before its error, so the reason for a failure stands
        // last.
        Lines(messages);
        if (!imported)
            Fail(error);
        else if (onImported)
            onImported();
    }

    // Classes take a path of their own because they are read into a model first and then delivered
    // through the project, not written to the server directly.
    void ImportClass(const TXmlNode &element)
    {
        const std::optional<QByteArray> name = NameOf([&] { return ServerText(element.Attribute(QStringLiteral("name"))); });
        if (!name || !IsChosenName(Choice.Classes, *name))
            return;
        Status(QStringLiteral("Importing class '%1'...").arg(XmlText(*name)));
        // The class is built apart from the project, so a failed read or a refusal discards it and
        // leaves the project as it was.
        auto cls = std::make_unique<TCacheClass>();
        QStringList messages;
        const bool read = ImportClassFromXML(element, *cls, messages, &Connection);
        Lines(messages);
        if (!read) {
            Fail(QStringLiteral("Class '%1' was not imported.").arg(XmlText(*name)));
            return;
        }
        // The class as read is checked against the name the user chose, before it is handed on.
        const QString refusal = ImportedClassRefusal(*cls, *name);
        if (!refusal.isEmpty()) {
            Fail(refusal);
            return;
        }
        // Ownership of the class moves into the call, so cls may not be used after it. The text
        // returned is empty on success, which Fail ignores.
        Fail(DeliverImportedClass(Project, Connection, std::move(cls), ImportFormatXml, Choice.OnClassImported));
    }

    TMConnect &Connection;
    const TXmlDocument &Document;
    const TXmlNode &Root;
    const TXmlProjectImport &Choice;
    TNotifier &Notifier;
    TTolvanProject Project;
    QByteArray ProjectName;
    QByteArray PrePost;
    // Points at items owned by Project, so the entries hold just as long as no picture is removed
    // from it. It separates pictures read in this import from those to be marked unread.
    QSet<const TImageItem *> Taken;
    QSet<QString> Reported;
    int Total = 0;
    int Done = 0;
    bool Failed = false;
};

} // namespace

bool ImportXmlProject(TMConnect &connection, const TXmlDocument &document, const TXmlProjectImport &choice,
                      TNotifier &notifier)
{
    // Tested before the importer is created, because its constructor dereferences the root.
    if (!document.Root())
        RefuseDocument(InvalidFormat(ExportTag));
    return TXmlImporter(connection, document, choice, notifier).Run();
}
