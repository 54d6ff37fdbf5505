/*
 * Provides the data behind an open or save dialog for server items: file types, item lists, name
 * handling and stored history. SetFilter loads the types, whose indices the other methods take as
 * the current type. ListItems splits a mask text and picks a lister by extension; the listers walk
 * server globals or run class queries and append what they find to one shared list. Typed names
 * are split and completed by the name methods, then checked against the name rules or the server.
 * The history and one yes/no choice are kept in the settings file, which is opened anew for each
 * call.
 */
#include "editors/routines/cachedialogmodel.h"

#include "editors/routines/routinestore.h"

#include "connection/classnames.h"
#include "connection/mcachedataset.h"
#include "connection/mconnect.h"
#include "connection/mobjectholder.h"
#include "connection/objectscriptstring.h"
#include "connection/serverinfo.h"
#include "connection/servernames.h"
#include "connection/textfunctions.h"
#include "connection/textmatching.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/settingsfile.h"

#include <algorithm>

namespace {

// Written in upper case because MaskTextValid compares after toUpper; ".*" stands for all kinds.
const char *const KnownExtensions[] = {".INT", ".INC", ".MAC", ".BAS", ".GLB", ".PRJ", ".CLS", ".CSP", ".CSR", ".*"};

QByteArray WithoutBlanks(QByteArray text)
{
    text.replace(' ', QByteArray());
    return text;
}

bool MentionsCsp(const QByteArray &maskText)
{
    return maskText.contains("CSP") || maskText.contains("csp") || maskText.contains("CSR") || maskText.contains("csr");
}

QString HistoryGroup() { return RegistryKeyToGroup(QStringLiteral("Software\\Tolvan Developer\\CacheDialog\\MRU")); }

QString DontUseOtherKey()
{
    return SettingsKey(RegistryKeyToGroup(QStringLiteral("Software\\Kestrin Developer")),
                       QStringLiteral("Don't use other"));
}

// The dialog's own list query "CLQLocal" and class holder on its connection, for one run.
struct TLocalQuery
{
    // The holder runs the class query and the rows are then read from Query, so both need the
    // connection and the holder needs the query before FirstColumn is called.
    explicit TLocalQuery(TMConnect &connection)
    {
        Query.setObjectName(QStringLiteral("CLQLocal"));
        Query.SetCacheConnect(&connection);
        Holder.SetCacheConnect(&connection);
        Holder.SetCacheListQuery(&Query);
    }
    // The first column of every row of the query.
    QList<QByteArray> FirstColumn(const QByteArray &className, const QByteArray &queryName,
                                  const QVariantList &args = {})
    {
        Holder.RunClassQuery(className, queryName, args);
        QList<QByteArray> values;
        for (Query.First(); !Query.Eof(); Query.Next())
            values.append(Query.Fields().front()->AsString());
        return values;
    }
    // Declared before Holder, so it is destroyed after the holder that was given its address.
    TMListQuery Query;
    TMObjectHolder Holder;
};

} // namespace

// The switch has no default, so a compiler can warn when a new kind is not handled. A project has
// no type text, and the last return serves values outside the enumeration.
QString TDialogItem::TypeText() const
{
    switch (Kind) {
    case TDialogItemKind::CspApplication:
        return QStringLiteral("CSP Application");
    case TDialogItemKind::Basic:
        return QStringLiteral("Basic Routine");
    case TDialogItemKind::Class:
        return QStringLiteral("Class Definition");
    case TDialogItemKind::Include:
        return QStringLiteral("Include File");
    case TDialogItemKind::Int:
        return QStringLiteral("Intermediate Routine");
    case TDialogItemKind::Mac:
        return QStringLiteral("Macro Routine");
    case TDialogItemKind::CspPage:
        return QStringLiteral("Server Page");
    case TDialogItemKind::Csr:
        return QStringLiteral("CSR File");
    case TDialogItemKind::Global:
        return QStringLiteral("Global Node");
    case TDialogItemKind::Project:
        return QString();
    case TDialogItemKind::CspFolder:
        return QStringLiteral("CSP Directory");
    }
    return QString();
}

TCacheDialogModel::TCacheDialogModel(TMConnect &connection, bool saveDialog)
    : FConnection(connection), FSave(saveDialog)
{}

// ---------------------------------------------------------------- file types

bool TCacheDialogModel::MaskTextValid(const QByteArray &maskText)
{
    // Blanks go first, so "*.int, *.mac" splits into two plain masks. Empty text is valid.
    // Otherwise each part needs a known extension in upper or lower case, and one bad part rejects
    // the whole text.
    const QByteArray text = WithoutBlanks(maskText);
    if (text.isEmpty())
        return true;
    for (const QByteArray &mask : text.split(',')) {
        const QByteArray ext = FileExtension(mask).toUpper();
        if (std::none_of(std::begin(KnownExtensions), std::end(KnownExtensions),
                         [&](const char *known) { return ext == known; }))
            return false;
    }
    return true;
}

// The filter holds pairs of description and masks: "Macros|*.mac|All|*.*" gives type 0 with
// "*.mac" and type 1 with "*.*". A last part without a partner is ignored. The old types are
// dropped first, and when a mask is refused the pairs before it stay loaded.
void TCacheDialogModel::SetFilter(const QString &filter)
{
    FDescriptions.clear();
    FMaskTexts.clear();
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QByteArray masks = FromUnicode(parts[i + 1]);
        if (!MaskTextValid(masks))
            throw ETolvanUserError((FSave ? QStringLiteral("File Save dialog contains invalid filter value (%1)")
                                          : QStringLiteral("File Open dialog contains invalid filter value (%1)"))
                                       .arg(parts[i + 1]));
        FDescriptions.append(parts[i]);
        FMaskTexts.append(masks);
    }
}

bool TCacheDialogModel::CspMode() const { return std::any_of(FMaskTexts.begin(), FMaskTexts.end(), MentionsCsp); }

// Gives the extension to add to a name of this type, using the first mask: "*.mac, *.int" gives
// ".mac". ".*" names no single kind, so it gives nothing, as does an index out of range.
QByteArray TCacheDialogModel::TypeExtension(int type) const
{
    if (type < 0 || type >= FMaskTexts.size())
        return {};
    QByteArray ext = WithoutBlanks(FMaskTexts[type]);
    TruncateAtComma(ext);
    ext.replace("*.", ".");
    return ext == ".*" || ext == "." ? QByteArray() : ext;
}

// ---------------------------------------------------------------- listing

QByteArray TCacheDialogModel::NameSpace()
{
    // Asked from the server on first use and kept from then on, as Hidden may need it for many
    // names.
    if (FNameSpace.isEmpty())
        FNameSpace = FConnection.GetValue("$znspace");
    return FNameSpace;
}

// Hides names with '%' unless the current namespace has one too, as %SYS does. The namespace is
// tested last, so the server is not asked about it for ordinary names.
bool TCacheDialogModel::Hidden(const QByteArray &name)
{
    return HideOtherNamespaces && name.contains('%') && !NameSpace().contains('%');
}

QByteArray TCacheDialogModel::ProjectClass() { return FullClassName("%TLProject", FConnection.GetServerVersion()); }

// $O returns the subscript that follows the given one: an empty name gives the first, and an empty
// answer means the end. That costs one request per name, and names arrive in the server's order.
// ObjectScriptString turns the name into a literal for the expression.
void TCacheDialogModel::ListWalk(const QByteArray &global, const QByteArray &base, TDialogItemKind kind,
                                 const QByteArray &ext, QList<TDialogItem> &items)
{
    QByteArray name;
    for (;;) {
        name = FConnection.GetValue("$O(^" + global + '(' + ObjectScriptString(name) + "))");
        if (name.isEmpty())
            break;
        if (MatchMask(name, base, true) && !Hidden(name))
            items.append({name + ext, kind});
    }
}

// ^ROUTINE holds Basic and intermediate routines side by side, and the LANG node tells them apart;
// $G gives an empty text where the node is missing, which counts as not Basic. The mask is tested
// first to save that second request for names that drop out anyway.
void TCacheDialogModel::ListRoutineGlobal(const QByteArray &base, bool basic, QList<TDialogItem> &items)
{
    QByteArray name;
    for (;;) {
        name = FConnection.GetValue("$O(^ROUTINE(" + ObjectScriptString(name) + "))");
        if (name.isEmpty())
            break;
        if (!MatchMask(name, base, true) || Hidden(name))
            continue;
        const bool isBasic =
            FConnection.GetValue("$G(^ROUTINE(" + ObjectScriptString(name) + ",\"LANG\"))") == "9";
        if (isBasic == basic)
            items.append({name + (basic ? ".BAS" : ".INT"), basic ? TDialogItemKind::Basic : TDialogItemKind::Int});
    }
}

// The names come from a class query, not from a walk over a global, so all classes are fetched and
// the mask is applied here.
void TCacheDialogModel::ListClasses(const QByteArray &base, QList<TDialogItem> &items)
{
    TLocalQuery query(FConnection);
    for (const QByteArray &name : query.FirstColumn("%ClassDefinition", "ClassInfo"))
        if (MatchMask(name, base, true) && !Hidden(name))
            items.append({name + ".cls", TDialogItemKind::Class});
}

void TCacheDialogModel::ListGlobals(const QByteArray &base, QList<TDialogItem> &items)
{
    // Fetch^%GD leaves the list of globals in ^%utility under the job number $j. This scratch list
    // has to be removed on success and on failure alike, hence the two kills.
    FConnection.Execute("d Fetch^%GD(\"*\",0,0)");
    QByteArray name;
    try {
        for (;;) {
            name = FConnection.GetValue("$O(^%utility($j," + ObjectScriptString(name) + "))");
            if (name.isEmpty())
                break;
            // The first character of the stored name is cut off for matching, and the caption gets
            // its '^' in front again. The loop goes on with the full name, because that is the
            // subscript.
            const QByteArray bare = name.mid(1);
            if (MatchMask(bare, base, true) && !Hidden(bare))
                items.append({'^' + bare + ".glb", TDialogItemKind::Global});
        }
    } catch (const ETolvanException &) {
        // The failure goes on to the caller; the scratch list is cleared on the way.
        FConnection.KillVarRaw("^%utility($j)");
        throw;
    }
    FConnection.KillVar("^%utility($j)");
}

// One query finds the applications and another runs for each of them. All applications are copied
// out before that, because both queries share one TLocalQuery. Only a failure of the first query
// means an empty result; a later one goes on to the caller. An item carries both its URL, such as
// "app/file", and the server path.
void TCacheDialogModel::ListCsr(const QByteArray &base, QList<TDialogItem> &items)
{
    TLocalQuery query(FConnection);
    QList<QByteArray> applications;
    try {
        applications = query.FirstColumn("%CSP.Apps", "CSPAppList");
    } catch (const ETolvanUserError &) {
        // A server without the CSP application class has no CSR pages to list.
        return;
    }
    for (const QByteArray &app : applications) {
        for (const QByteArray &path : query.FirstColumn("%CSP.Apps", "CSPFileSet", {app})) {
            const QByteArray file = GetFileName(path);
            if (FileExtension(file).toUpper() == ".CSR" && MatchMask(StripExtension(file), base, true))
                items.append({app + '/' + file, TDialogItemKind::Csr, true, app + '/' + file, path});
        }
    }
}

// The answer is a single list whose items count from 1. No mask is applied, so the applications
// appear whatever name pattern was typed. Each one costs a further request for its server path.
void TCacheDialogModel::ListCspApplications(QList<TDialogItem> &items)
{
    TCacheList list;
    list.SetData(FConnection.GetValue("##class(" + ProjectClass() + ").GetCSPApplications()"));
    for (int i = 1; i <= list.Count(); ++i) {
        const QByteArray url = list.Item(i);
        if (!url.isEmpty())
            items.append({url, TDialogItemKind::CspApplication, true, url, ServerFileNameByUrl(url)});
    }
}

// The same walk as in ListWalk, except that names with '%' are not hidden.
void TCacheDialogModel::ListProjects(const QByteArray &base, QList<TDialogItem> &items)
{
    QByteArray name;
    for (;;) {
        name = FConnection.GetValue("$o(^TLProject(" + ObjectScriptString(name) + "))");
        if (name.isEmpty())
            break;
        if (MatchMask(name, base, true))
            items.append({name + ".prj", TDialogItemKind::Project});
    }
}

// Runs a lister for each mask in turn. The extension picks the lister and the rest is the name
// pattern: "A*.mac" gives ".MAC" and "A*". ".*" runs all of them. An unknown extension throws, and
// what was collected so far is not returned.
QList<TDialogItem> TCacheDialogModel::ListItems(const QByteArray &maskText, int currentType)
{
    QList<TDialogItem> items;
    const QByteArray typeMasks = currentType >= 0 && currentType < FMaskTexts.size() ? FMaskTexts[currentType] : "";
    for (QByteArray mask : maskText.split(',')) {
        mask = mask.trimmed();
        if (mask.isEmpty())
            continue;
        QByteArray ext = FileExtension(mask);
        QByteArray base = ext.isEmpty() ? mask : mask.left(mask.size() - ext.size());
        // A mask without an extension borrows that of the current type: "A*" with type "*.mac"
        // lists macro routines. A type with several masks cannot supply one, nor can an index out
        // of range; the extension then stays empty and ends in the error below.
        if (ext.isEmpty() && !typeMasks.contains(','))
            ext = WithoutBlanks(typeMasks).replace("*.", ".");
        ext = ext.toUpper();
        if (ext == ".*") {
            ListCspApplications(items);
            ListCsr(base, items);
            ListRoutineGlobal(base, true, items);
            ListClasses(base, items);
            ListWalk("rINC", base, TDialogItemKind::Include, ".INC", items);
            ListRoutineGlobal(base, false, items);
            ListWalk("rMAC", base, TDialogItemKind::Mac, ".MAC", items);
            ListGlobals(base, items);
            ListProjects(base, items);
        } else if (ext == ".BAS") {
            ListRoutineGlobal(base, true, items);
        } else if (ext == ".CLS") {
            ListClasses(base, items);
        } else if (ext == ".INC") {
            ListWalk("rINC", base, TDialogItemKind::Include, ".INC", items);
        } else if (ext == ".INT") {
            ListRoutineGlobal(base, false, items);
        } else if (ext == ".MAC") {
            ListWalk("rMAC", base, TDialogItemKind::Mac, ".MAC", items);
        } else if (ext == ".CSR") {
            ListCsr(base, items);
        } else if (ext == ".GLB") {
            ListGlobals(base, items);
        } else if (ext == ".PRJ") {
            ListProjects(base, items);
        } else if (ext == ".CSP") {
            ListCspApplications(items);
        } else {
            throw ETolvanUserError(
                QStringLiteral("Filter string contains invalid filter extension (%1)").arg(ToUnicode(ext)));
        }
    }
    // When the mask names CSP or CSR the items keep the order of the listers. Otherwise they are
    // sorted by the bytes of the caption, and equal captions keep their order.
    if (!MentionsCsp(maskText))
        std::stable_sort(items.begin(), items.end(),
                         [](const TDialogItem &a, const TDialogItem &b) { return a.Caption < b.Caption; });
    return items;
}

// Lists one level below the URL. Each entry costs a request that tells a directory from a page.
// Folders are put in front one by one, so they come out in reverse, and pages follow in the
// server's order: directories d1 and d2 with page p1 give d2, d1, p1.
QList<TDialogItem> TCacheDialogModel::ListCspFolder(const QByteArray &url)
{
    TCacheList list;
    list.SetData(
        FConnection.GetValue("##class(" + ProjectClass() + ").GetCSPFiles(" + ObjectScriptString(url) + ')'));
    QList<TDialogItem> folders, pages;
    for (int i = 1; i <= list.Count(); ++i) {
        const QByteArray path = list.Item(i);
        if (path.isEmpty())
            continue;
        const QByteArray name = GetFileName(path);
        const bool directory =
            FConnection.GetValue("##class(%File).DirectoryExists(" + ObjectScriptString(path) + ')') == "1";
        if (directory)
            folders.prepend({name, TDialogItemKind::CspFolder, true, url + '/' + name, path});
        else
            pages.append({name, TDialogItemKind::CspPage, true, url + '/' + name, path});
    }
    return folders + pages;
}

// Accepts a single path component. Separators, the drive colon, "." and ".." are refused, so the
// new folder lies directly in its parent. The limit of 255 counts bytes. The cast to uchar matters
// because char may be signed, and bytes above 0x7F would then be below 0x20.
bool TCacheDialogModel::IsValidFolderName(const QByteArray &name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || uchar(c) < 0x20 || c == '*' || c == '?' || c == '"' || c == '<'
            || c == '>' || c == '|')
            return false;
    return true;
}

// A bad name throws, but a directory that the server does not create gives a default-constructed
// item, so the caller has to tell the two apart.
TDialogItem TCacheDialogModel::CreateCspFolder(const QByteArray &parentUrl, const QByteArray &name)
{
    if (!IsValidFolderName(name))
        throw ETolvanUserError(QStringLiteral("\"%1\" is not a folder name.").arg(ToUnicode(name)));
    QByteArray dir = ServerFileNameByUrl(parentUrl + '/');
    if (!dir.endsWith('\\') && !dir.endsWith('/'))
        dir += '\\';
    dir += name;
    if (FConnection.GetValue("##class(%File).CreateDirectory(" + ObjectScriptString(dir) + ')') != "1")
        return {};
    return {name, TDialogItemKind::CspFolder, true, parentUrl + '/' + name, dir};
}

// ---------------------------------------------------------------- names

QByteArray TCacheDialogModel::ServerFileNameByUrl(const QByteArray &url)
{
    // When the server gives no path the URL itself is returned, so the result need not be a file
    // path.
    const QByteArray path = FConnection.GetValue("##class(" + ProjectClass() + ").GetFileNameByUrl("
                                                        + ObjectScriptString(url) + ')');
    return path.isEmpty() ? url : path;
}

// The extension decides how to ask: $D for routines, globals and projects, TServerInfo for
// classes, %File for CSP files. A name that breaks the rules of its kind counts as missing, and no
// request is sent for it.
bool TCacheDialogModel::ServerItemExists(const QByteArray &name)
{
    const QByteArray ext = FileExtension(name).toUpper();
    const QByteArray base = name.left(name.size() - ext.size());
    if (ext.isEmpty() || base.isEmpty())
        return false;
    // $D is 0 when a node has neither a value nor descendants. Comparing with '=0 on the server
    // reduces the answer to 1 or 0.
    auto defined = [this](const QByteArray &expression) { return FConnection.GetValue(expression) != "0"; };
    if (ext == ".INT" || ext == ".BAS" || ext == ".INC" || ext == ".MAC") {
        if (!IsValidRoutineBase(base))
            return false;
        const char *global = ext == ".INC" ? "rINC" : ext == ".MAC" ? "rMAC" : "ROUTINE";
        return defined("$D(^" + QByteArray(global) + '(' + ObjectScriptString(base) + "))'=0");
    }
    if (ext == ".GLB") {
        // The global's name goes unquoted into $D: nothing outside the grammar is sent.
        if (!IsValidGlobalName(base))
            return false;
        return defined("$D(" + (base.startsWith('^') ? base : '^' + base) + ")'=0");
    }
    if (ext == ".CLS")
        return IsValidClassName(base) && TServerInfo(FConnection).ClassDefined(base);
    if (ext == ".CSP" || ext == ".CSR")
        return FConnection.GetValue("##class(%File).Exists(" + ObjectScriptString(ServerFileNameByUrl(name))
                                           + ')')
            == "1";
    if (ext == ".PRJ")
        return defined("$D(^TLProject(" + ObjectScriptString(base) + "))'=0");
    return false;
}

// several picks the separator: commas between names, otherwise a tab, so that a single name may
// contain commas. Each part loses its outer quotes and has doubled quotes halved, which reads the
// form that JoinChosen writes.
QList<QByteArray> TCacheDialogModel::SplitNames(const QByteArray &text, bool several)
{
    QList<QByteArray> names;
    for (QByteArray part : text.split(several ? ',' : '\t')) {
        part = part.trimmed();
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (part.size() >= 2 && part.startsWith('"') && part.endsWith('"'))
            part = part.mid(1, part.size() - 2);
        part = ReplaceAll(part, "\"\"", "\"");
        if (!part.isEmpty())
            names.append(part);
    }
    return names;
}

// An extension counts only if it is a known one. With type "*.cls", "Sample.Person" becomes
// "Sample.Person.cls", while "Main.mac" stays as it is.
QByteArray TCacheDialogModel::CompleteName(const QByteArray &part, int currentType) const
{
    if (!FileExtension(part).isEmpty() && MaskTextValid(part))
        return part;
    return part + TypeExtension(currentType);
}

// Quotes each caption and doubles the quotes inside it: A.mac and B.int become "A.mac", "B.int".
QByteArray TCacheDialogModel::JoinChosen(const QList<QByteArray> &captions)
{
    QByteArray text;
    for (const QByteArray &caption : captions) {
        if (!text.isEmpty())
            text += ", ";
        text += '"' + DoubleQuotes(caption) + '"';
    }
    return text;
}

// Checks only the kinds that have name rules; other extensions, or none, pass. Unlike
// ServerItemExists, which answers false, it throws.
void TCacheDialogModel::CheckItemName(const QByteArray &name)
{
    const QByteArray ext = FileExtension(name).toUpper();
    const QByteArray base = name.left(name.size() - ext.size());
    bool ok = true;
    if (ext == ".INT" || ext == ".BAS" || ext == ".INC" || ext == ".MAC")
        ok = IsValidRoutineBase(base);
    else if (ext == ".GLB")
        ok = IsValidGlobalName(base);
    else if (ext == ".CLS")
        ok = IsValidClassName(base);
    if (!ok)
        throw ETolvanUserError(QStringLiteral("\"%1\" is not a valid name.").arg(ToUnicode(name)));
}

// With a default extension, one that is not in the known list is replaced: "notes.txt" with "mac"
// becomes "notes.mac", and the default may come with or without its dot. A name that still has no
// extension then gets that of the current type.
QList<QByteArray> TCacheDialogModel::ApplySaveExtensions(const QList<QByteArray> &names, const QByteArray &defaultExt,
                                                         int currentType) const
{
    static const QByteArrayList known{".INT", ".INC", ".MAC", ".BAS", ".CSP", ".CSR"};
    QList<QByteArray> out;
    for (QByteArray name : names) {
        const QByteArray ext = FileExtension(name);
        if (!defaultExt.isEmpty() && !known.contains(ext.toUpper()))
            name = name.left(name.size() - ext.size()) + (defaultExt.startsWith('.') ? defaultExt : '.' + defaultExt);
        if (FileExtension(name).isEmpty())
            name += TypeExtension(currentType);
        out.append(name);
    }
    return out;
}

// ---------------------------------------------------------------- history

QStringList TCacheDialogModel::ReadHistory()
{
    // Entries are stored under the numbers 0 to HistorySize - 1. Missing or empty ones are
    // skipped, so the list has no gaps and may be shorter.
    const auto settings = OpenSettingsFile();
    QStringList history;
    for (int i = 0; i < HistorySize; ++i) {
        const QString entry = settings->value(SettingsKey(HistoryGroup(), QString::number(i))).toString();
        if (!entry.isEmpty())
            history.append(entry);
    }
    return history;
}

void TCacheDialogModel::WriteHistory(const QStringList &history)
{
    const auto settings = OpenSettingsFile();
    // The whole group goes first; otherwise a shorter list would leave old entries behind under
    // the higher numbers.
    settings->remove(HistoryGroup());
    int n = 0;
    for (const QString &entry : history) {
        if (entry.isEmpty())
            continue;
        if (n >= HistorySize)
            break;
        // n counts only what is written, so skipped entries use up no number: "a", "", "b" are
        // stored as 0 and 1.
        settings->setValue(SettingsKey(HistoryGroup(), QString::number(n++)), entry);
    }
    settings->sync();
}

// Returns a changed copy; saving is up to WriteHistory. The newest text goes to the front and the
// last ones drop out until there is room. A text that is already in the list keeps its place.
QStringList TCacheDialogModel::PushHistory(QStringList history, const QString &text)
{
    if (text.isEmpty() || history.contains(text))
        return history;
    while (history.size() >= HistorySize)
        history.removeLast();
    history.prepend(text);
    return history;
}

// Keeps the entries that fit at least one mask, in their order. The quotes are removed only for
// the comparison, and the entry is returned as stored. An empty mask fits nothing, so an empty
// mask text gives an empty list.
QStringList TCacheDialogModel::HistoryFor(const QStringList &history, const QByteArray &maskText)
{
    const QList<QByteArray> masks = WithoutBlanks(maskText).split(',');
    QStringList out;
    for (const QString &entry : history) {
        const QByteArray name = UndoubleQuotes(FromUnicode(entry));
        if (std::any_of(masks.begin(), masks.end(),
                        [&](const QByteArray &mask) { return !mask.isEmpty() && MatchMask(name, mask, false); }))
            out.append(entry);
    }
    return out;
}

// The result says whether a choice was ever stored, and value is left untouched if not. The caller
// can thus tell a stored "no" from no answer.
bool TCacheDialogModel::ReadDontUseOther(bool &value)
{
    const auto settings = OpenSettingsFile();
    if (!settings->contains(DontUseOtherKey()))
        return false;
    value = settings->value(DontUseOtherKey()).toBool();
    return true;
}

// Storing false is also an answer: ReadDontUseOther returns true afterwards.
void TCacheDialogModel::WriteDontUseOther(bool value)
{
    const auto settings = OpenSettingsFile();
    settings->setValue(DontUseOtherKey(), value);
    settings->sync();
}
