/*
 * Builds an XML export wholly in memory and saves it only when every item succeeded.
 * WriteXmlExport drives the work: it makes the root, hands each name to FillItem, which picks the
 * exporter for the kind, and gathers failures as text and a count so that later items still get
 * their turn. One table indexed by kind supplies tags, progress words and root attributes. The
 * remaining functions derive file names and paths from item names and touch neither the server nor
 * the disk's contents.
 */
#include "projects/xmlexport.h"

#include "classmodel/cacheclass.h"
#include "connection/cachecsp.h"
#include "listcodec/tolvanerror.h"
#include "projects/xmlclass.h"
#include "projects/xmlitems.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct TKindText
{
    const char *Tag;
    const char *Word; // in the progress line
    const char *Version;
    // Whether the root carries the exporter attribute.
    bool Exporter;
};

const TKindText &TextOf(TXmlExportKind Kind)
{
    // Indexed by the enum's numeric value, so the rows must stand in the order of TXmlExportKind;
    // a new kind needs its row at the same position.
    static const TKindText texts[] = {
        {"Class", "Class", "1", false},
        {"Global", "Global", "8", true},
        {"Routine", "Routine", "1", true},
        {"CSP", "CSP file", "1", true},
    };
    return texts[int(Kind)];
}

// The text after the last "/".
QString LastStep(const QString &Url)
{
    // Without a "/" lastIndexOf gives -1, so the whole name is kept; a name ending in "/" gives an
    // empty text.
    return Url.mid(Url.lastIndexOf(QLatin1Char('/')) + 1);
}

QString WithXmlExtension(const QString &Name)
{
    // Only the last extension goes: "a.b.csp" becomes "a.b.xml".
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? Name : Name.left(dot)) + QStringLiteral(".xml");
}

// Fills one item element; false with the reason when the item cannot be written.
bool FillItem(TXmlExportKind Kind, TXmlNode &Element, const QByteArray &Name, const TXmlExportSource &Source,
              QString &Error)
{
    switch (Kind) {
    case TXmlExportKind::Classes: {
        // An unset FindClass counts as an unknown class.
        const TCacheClass *cls = Source.FindClass ? Source.FindClass(Name) : nullptr;
        if (!cls) {
            Error = QStringLiteral("the studio knows no such class");
            return false;
        }
        return RunReported(&Error, [&] { ExportClassToXML(Element, *cls); });
    }
    case TXmlExportKind::Globals:
        // Connection must be set for globals, routines and CSP pages, since it is dereferenced
        // untested; classes need only FindClass.
        return ExportGlobalToXML(*Source.Connection, Element, Name, &Error);
    case TXmlExportKind::Routines:
        return ExportRoutineToXML(*Source.Connection, Element, Name, &Error);
    case TXmlExportKind::CSP: {
        QByteArray path;
        if (!RunReported(&Error, [&] { path = TCacheCSP::GetFileNameByUrl(*Source.Connection, Name); }))
            return false;
        return ExportCSPToXML(*Source.Connection, Element, Name, path, &Error);
    }
    }
    return false;
}

} // namespace

std::unique_ptr<TXmlDocument> CreateExportDocument(TXmlExportKind Kind)
{
    const TKindText &text = TextOf(Kind);
    auto document = std::make_unique<TXmlDocument>();
    TXmlNode *root = document->CreateRoot(QStringLiteral("Export"));
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    root->SetAttribute(QStringLiteral("version"), QString::fromLatin1(text.Version));
    if (text.Exporter)
        root->SetAttribute(QStringLiteral("exporter"), QStringLiteral("Tolvan Developer"));
    return document;
}

QString XmlExportFileName(TXmlExportKind Kind, const QString &FirstName)
{
    switch (Kind) {
    case TXmlExportKind::Classes:
        return {};
    case TXmlExportKind::Globals: {
        const qsizetype paren = FirstName.indexOf(QLatin1Char('('));
        return (paren < 0 ? FirstName : FirstName.left(paren)) + QStringLiteral(".xml");
    }
    case TXmlExportKind::Routines:
        return FirstName + QStringLiteral(".xml");
    case TXmlExportKind::CSP: {
        QString name = LastStep(FirstName) + QStringLiteral(".xml");
        // Runs after ".xml" is appended and ignores case: "/app/Page.CSP" goes through
        // "Page.CSP.xml" to "Page.xml".
        name.remove(QStringLiteral(".csp"), Qt::CaseInsensitive);
        name.remove(QStringLiteral(".csr"), Qt::CaseInsensitive);
        return name;
    }
    }
    return {};
}

QString XmlExportItemFileName(TXmlExportKind Kind, const QString &Name)
{
    switch (Kind) {
    case TXmlExportKind::Classes:
    case TXmlExportKind::Routines:
        return Name + QStringLiteral(".xml");
    case TXmlExportKind::Globals:
        return WithXmlExtension(Name);
    case TXmlExportKind::CSP:
        return WithXmlExtension(LastStep(Name));
    }
    return {};
}

QString XmlExportItemPath(const QString &Folder, TXmlExportKind Kind, const QString &Name, QString *Error)
{
    const QString file = XmlExportItemFileName(Kind, Name);
    const auto refuse = [&](const QString &why) {
        if (Error)
            *Error = QStringLiteral("The file name \"%1\" of %2 %3.").arg(file, Name, why);
        return QString();
    };
    // An empty name ends up here, as does a page name that ends in "/".
    if (file == QLatin1String(".xml"))
        return refuse(QStringLiteral("is empty"));
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
        return refuse(QStringLiteral("holds a path separator"));
    if (file.contains(QStringLiteral("..")))
        return refuse(QStringLiteral("holds \"..\""));
    // The category test adds the control characters from 128 to 159, which the two number tests
    // let through.
    for (const QChar ch : file)
        if (ch.unicode() < 32 || ch.unicode() == 127 || ch.category() == QChar::Other_Control)
            return refuse(QStringLiteral("holds a control character"));
    // Both sides are made absolute and cleaned before they are compared, so a Folder given as
    // relative or with ".." in it still matches the path built from it.
    const QString folder = QDir::cleanPath(QDir(Folder).absolutePath());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + file);
    if (QFileInfo(path).absolutePath() != folder)
        return refuse(QStringLiteral("leads outside the folder"));
    return path;
}

QString XmlExportItemLine(TXmlExportKind Kind, const QString &Name)
{
    // Both values go into one arg call, so a "%1" or "%2" inside an item name stays as it is.
    return QStringLiteral("Exporting %1: %2").arg(QString::fromLatin1(TextOf(Kind).Word), Name);
}

int WriteXmlExport(TXmlExportKind Kind, const QString &FileName, const QList<QByteArray> &Names,
                   const TXmlExportSource &Source)
{
    if (Names.isEmpty())
        return 0;
    const auto line = [&Source](const QString &text) {
        if (Source.OnLine)
            Source.OnLine(text);
    };
    std::unique_ptr<TXmlDocument> document = CreateExportDocument(Kind);
    TXmlNode &root = *document->Root();
    const QString tag = QString::fromLatin1(TextOf(Kind).Tag);
    int failed = 0;
    for (const QByteArray &name : Names) {
        // With the line feed after the previous element, this one makes the blank line between
        // items.
        root.AppendText(QStringLiteral("\n"));
        TXmlNode *element = root.AppendElement(tag);
        line(XmlExportItemLine(Kind, XmlTextOf(name)));
        QString error;
        if (!FillItem(Kind, *element, name, Source, error)) {
            // The half-filled element stays in the tree, which does no harm because a document
            // with failures is never written.
            ++failed;
            line(QStringLiteral("Failed to export %1: %2").arg(XmlTextOf(name), error));
        }
        element->AppendText(QStringLiteral("\n"));
        root.AppendText(QStringLiteral("\n"));
    }
    // Must come before the save file is opened, so that a failed export leaves the target alone.
    if (failed > 0)
        return failed;
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ETolvanUserError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName, file.errorString()));
    // QSaveFile writes to a temporary file and replaces the target only in commit; when writing
    // fails, commit is skipped and the old file remains.
    if (!WriteXmlDocument(*document, file) || !file.commit())
        throw ETolvanUserError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName, file.errorString()));
    return 0;
}

QString XmlExportSummary(int Failed, int Count)
{
    if (Failed == 0)
        return QStringLiteral("Export complete");
    return QStringLiteral("Export failed: %1 of %2 items were not exported").arg(Failed).arg(Count);
}
