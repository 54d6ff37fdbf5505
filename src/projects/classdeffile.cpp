/*
 * Moves class and form definitions between the server and the bytes of a file, by way of a
 * transfer blob on the server. Export writes the needed global roots into that blob and reads it
 * back raw; import uploads the bytes, lists the roots and has DefinitionClasses vet them before a
 * class is restored. RestoreClass first puts the definition into a scratch global and the blobs
 * under new ids, and then replaces the stored definition and repoints the names. A user error in
 * one class is recorded and the next class goes on.
 */
#include "projects/classdeffile.h"

#include "classmodel/formreports.h"
#include "connection/mconnect.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/transferblob.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const char *ExportFailure = "Error while exporting class!";
const char *ImportFailure = "Error while importing class!";
// The local the carried blob id of a name entry is restored into.
const QByteArray CarriedName = "KestrinCarriedBlob";

// One to 18 digits without a leading zero: "120" passes, "012" and "" do not. The empty string
// matters most, since $o answers it when there is no further id. Passing also means that the text
// can stand unquoted as a subscript.
bool IsBlobId(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= 18 && text.front() != '0'
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArray DefinitionReference(const QByteArray &className) { return "^oddDEF(" + StringLiteral(className) + ')'; }
// Takes a finished subscript, or several with commas, and does not quote: BlobReference("42")
// gives ^BLOB(42), while a name has to go through StringLiteral first, as in NamedBlobReference.
QByteArray BlobReference(const QByteArray &subscript) { return "^BLOB(" + subscript + ')'; }
QByteArray NamedBlobReference(const QByteArray &name) { return BlobReference(StringLiteral(name)); }

// The string inside root prefix("...") with doubled quotes undone; nullopt for another form.
std::optional<QByteArray> StringSubscript(const QByteArray &root, const QByteArray &prefix)
{
    if (!root.startsWith(prefix + "(\"") || !root.endsWith("\")"))
        return std::nullopt;
    // Cuts off prefix(" in front and ") behind, four characters besides the prefix: ^BLOB("Demo")
    // has 13 characters, so 13 - 5 - 4 = 4 are taken from position 7.
    const QByteArray inner = root.mid(prefix.size() + 2, root.size() - prefix.size() - 4);
    QByteArray text;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == '"') {
            // A single quote would end the literal, so a root with further subscripts such as
            // ("a","b") is refused here, while a""b becomes a"b.
            if (i + 1 >= inner.size() || inner[i + 1] != '"')
                return std::nullopt;
            ++i;
        }
        text += inner[i];
    }
    return text;
}

// The id of root ^BLOB(n); nullopt for another form.
std::optional<QByteArray> IdSubscript(const QByteArray &root)
{
    if (!root.startsWith("^BLOB(") || !root.endsWith(')'))
        return std::nullopt;
    // Six characters of ^BLOB( and the closing parenthesis go: ^BLOB(42) has nine characters and
    // leaves the two of "42".
    const QByteArray id = root.mid(6, root.size() - 7);
    return IsBlobId(id) ? std::optional(id) : std::nullopt;
}

// Adds the global under reference to the transfer blob id. An answer that is not a number converts
// to 0 and so counts as a failure as well.
void Export(TMConnect &connection, const QByteArray &id, const QByteArray &reference)
{
    const QByteArray answer = connection.GetValue("$$ExportToBLOB^%ZGLEXIM(" + id + ',' + StringLiteral(reference) + ')');
    if (answer.toInt() < 1)
        throw ETolvanUserError(QString::fromLatin1(ExportFailure));
}

// Whether the class's stored definition holds a designed form: its DesignDefinition method.
bool HasStoredDesign(TMConnect &connection, const QByteArray &className)
{
    // $d answers "0" only when the node has neither a value nor descendants, so a method stored
    // purely as subnodes is found too.
    return connection.GetValue("$d(^oddDEF(" + StringLiteral(className) + ",\"m\",\"DesignDefinition\"))") != "0";
}

// The same of a definition restored aside under scratch, a global reference with subscripts.
bool HasDesignAside(TMConnect &connection, const QByteArray &scratch)
{
    // Dropping the closing parenthesis of scratch lets two more subscripts follow: ^x(1,"C") is
    // asked as ^x(1,"C","m","DesignDefinition").
    return connection.GetValue("$d(" + scratch.chopped(1) + ",\"m\",\"DesignDefinition\"))") != "0";
}

// $o from the empty subscript gives the first id filed under the name, or an empty string when
// there is none; callers test the answer with IsBlobId.
QByteArray FirstBlobId(TMConnect &connection, const QByteArray &blobName)
{
    return connection.GetValue("$o(" + BlobReference(StringLiteral(blobName) + ",\"\"") + ")");
}

// Walks the ids under the name by feeding each one back into $o: with 7 and 12 filed, the answers
// are 7, 12 and then an empty string, which ends the walk.
QByteArrayList BlobIdsNamed(TMConnect &connection, const QByteArray &blobName)
{
    QByteArrayList ids;
    QByteArray id;
    for (;;) {
        id = connection.GetValue("$o(" + BlobReference(StringLiteral(blobName) + ',' + StringLiteral(id)) + ")");
        if (!IsBlobId(id))
            return ids;
        ids.append(id);
    }
}

// One blob of a form (its design or a report) restored under a new id, not yet named.
struct TArrivedBlob
{
    QByteArray Name;
    qint32 Id = 0;
};

// Restores the blob the file names blobName under a new id.
TArrivedBlob RestoreBlob(TMConnect &connection, const QByteArray &transfer, const QList<QByteArray> &roots,
                         const QByteArray &blobName, QList<TArrivedBlob> &made)
{
    // A blob takes two roots of the file: the name entry ^BLOB("name"), whose subscript is the id
    // it had at export, and ^BLOB(id) with the data. The name entry is read first, to learn which
    // data root belongs to it.
    const QByteArray nameRoot = NamedBlobReference(blobName);
    if (!roots.contains(nameRoot))
        throw ETolvanUserError(QStringLiteral("The file holds no blob named '%1'.").arg(ToUnicode(blobName)));
    // A subscript left in this local by an earlier blob could be taken for the carried id, so it
    // is emptied before use.
    connection.KillVar(CarriedName);
    const QByteArray count = connection.GetValue("$$ImportFromBLOB^%ZGLEXIM(" + transfer + ',' + StringLiteral(nameRoot)
                                                 + ',' + StringLiteral(CarriedName) + ')');
    // The name entry was restored into the local, so its first subscript is the id the blob had at
    // export.
    const QByteArray carried = count.toInt() < 1 ? QByteArray() : connection.GetValue("$o(" + CarriedName + "(\"\"))");
    connection.KillVar(CarriedName);
    if (!IsBlobId(carried) || !roots.contains(BlobReference(carried)))
        throw ETolvanUserError(QStringLiteral("The file holds no data for the blob '%1'.").arg(ToUnicode(blobName)));
    TArrivedBlob arrived{blobName, connection.CreateBlob(QByteArray())};
    if (arrived.Id <= 0)
        throw ETolvanUserError(QString::fromLatin1(ImportFailure));
    // Noted before the data is restored, so that RestoreClass can delete the blob if the next step
    // fails.
    made.append(arrived);
    // The data moves to the new id, because the old number may belong to another blob on this
    // server: carried id 7 with new id 31 restores ^BLOB(7) into ^BLOB(31).
    const QByteArray target = BlobReference(QByteArray::number(arrived.Id));
    const QByteArray restored = connection.GetValue("$$ImportFromBLOB^%ZGLEXIM(" + transfer + ','
                                                    + StringLiteral(BlobReference(carried)) + ',' + StringLiteral(target) + ')');
    if (restored.toInt() < 1)
        throw ETolvanUserError(QStringLiteral("The data of the blob '%1' could not be restored.").arg(ToUnicode(blobName)));
    return arrived;
}

// Points the blob's name at its new id and deletes the blobs the name held before.
void NameArrivedBlob(TMConnect &connection, const TArrivedBlob &arrived)
{
    // Collected before the new id is filed, while the list still holds just the earlier blobs.
    const QByteArrayList old = BlobIdsNamed(connection, arrived.Name);
    const QByteArray id = QByteArray::number(arrived.Id);
    // One command writes both directions of the link: for id 31 and name "Demo" it sets
    // ^BLOB(31,"Name") to "Demo" and ^BLOB("Demo",31) to an empty string. The old blobs are
    // deleted afterwards, so a failure in between leaves the name with a blob.
    connection.Execute("s " + BlobReference(id + ",\"Name\"") + '=' + StringLiteral(arrived.Name) + ','
                       + BlobReference(StringLiteral(arrived.Name) + ',' + id) + "=\"\"");
    for (const QByteArray &oldId : old)
        if (oldId != id)
            connection.DeleteBlob(oldId.toInt());
}

// For a class file only the definition is restored and made stays empty; a form also needs a
// design, and brings its reports.
void RestoreClass(TMConnect &connection, TDefinitionFile kind, const QByteArray &transfer,
                  const QList<QByteArray> &roots, const QByteArray &className)
{
    const QByteArray scratch = TransferScratch(connection, "^mtempKestrinTransfer", "C", ImportFailure);
    QList<TArrivedBlob> made;
    try {
        // Must come before the design check, since HasDesignAside looks into the scratch copy and
        // not at the class stored on the server.
        RestoreAside(connection, transfer, DefinitionReference(className), scratch, ImportFailure);
        if (kind == TDefinitionFile::Form) {
            if (roots.contains(NamedBlobReference(className)))
                RestoreBlob(connection, transfer, roots, className, made);
            else if (!HasDesignAside(connection, scratch))
                throw ETolvanUserError(QStringLiteral("The file holds no design of the form."));
            // Reports are recognised by their blob name, which starts with the prefix of this
            // class, so a file with several forms gives each one its own.
            const QByteArray prefix = FormReportPrefix(className);
            for (const QByteArray &root : roots)
                if (const auto name = StringSubscript(root, "^BLOB"); name && name->startsWith(prefix))
                    RestoreBlob(connection, transfer, roots, *name, made);
        }
    } catch (const std::exception &) {
        // Undoes the scratch global and the new blobs, which needs a live connection; after a lost
        // one nothing is sent. The exception goes on to ImportDefinition, which decides whether
        // the other classes continue.
        if (connection.Active()) {
            connection.KillVarRaw(scratch);
            for (const TArrivedBlob &blob : made)
                connection.DeleteBlob(blob.Id);
        }
        throw;
    }
    // Up to here the work went into scratch and new ids. The stored definition is replaced first,
    // and then the blob names are turned to the new ids.
    ReplaceFromScratch(connection, DefinitionReference(className), scratch);
    for (const TArrivedBlob &blob : made)
        NameArrivedBlob(connection, blob);
}

} // namespace

std::optional<TDefinitionFile> DefinitionFileOf(const QString &fileName)
{
    // Only the last suffix counts, in any case: "Demo.Person.KFF" is a form file, although the
    // class name has a dot of its own.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("kcf"))
        return TDefinitionFile::Class;
    if (suffix == QLatin1String("kff"))
        return TDefinitionFile::Form;
    return std::nullopt;
}

QString DefinitionFileExtension(TDefinitionFile kind)
{
    return kind == TDefinitionFile::Class ? QStringLiteral(".kcf") : QStringLiteral(".kff");
}

QByteArray ExportDefinition(TMConnect &connection, TDefinitionFile kind, const QByteArray &className,
                            const TReportNames &reportNames)
{
    // Comes first because the name goes into the server expressions below.
    CheckClassName(className);
    QByteArray contents;
    WithTransferBlob(connection, ExportFailure, [&](const QByteArray &id) {
        if (kind == TDefinitionFile::Form) {
            if (connection.GetValue("$d(" + DefinitionReference(className) + ')') == "0")
                throw ETolvanUserError(QStringLiteral("Class '%1' not found").arg(ToUnicode(className)));
            // A form class saved by the studio keeps its design in its definition (the
            // DesignDefinition method); a design blob named after the class, which older tools
            // wrote, travels with it when the server has one.
            const QByteArray design = FirstBlobId(connection, className);
            if (!IsBlobId(design) && !HasStoredDesign(connection, className))
                throw ETolvanUserError(QStringLiteral("%1 is not valid form class.").arg(ToUnicode(className)));
            Export(connection, id, DefinitionReference(className));
            // Both roots are needed: RestoreBlob finds the data only through the name entry.
            if (IsBlobId(design)) {
                Export(connection, id, NamedBlobReference(className));
                Export(connection, id, BlobReference(design));
            }
            // A callback given by the caller replaces the server's list of reports. A report
            // without data ends the whole export, so a file is not made with a report silently
            // left out.
            const QByteArrayList reports = reportNames ? reportNames(className) : ListFormReports(connection, className);
            for (const QByteArray &report : reports) {
                const QByteArray name = FormReportKey(className, report);
                const QByteArray data = FirstBlobId(connection, name);
                if (!IsBlobId(data))
                    throw ETolvanUserError(QStringLiteral("Can't find data for '%1' report!").arg(ToUnicode(report)));
                Export(connection, id, NamedBlobReference(name));
                Export(connection, id, BlobReference(data));
            }
        } else {
            Export(connection, id, DefinitionReference(className));
        }
        QBuffer raw;
        raw.open(QIODevice::ReadWrite);
        if (connection.ReadRawBlob(id.toInt(), raw) < 0)
            throw ETolvanUserError(QString::fromLatin1(ExportFailure));
        // Copied out while the transfer blob and buffer are still at hand; the exported bytes
        // leave the callback through this variable.
        contents = raw.data();
    });
    return contents;
}

void ExportDefinitionFile(TMConnect &connection, TDefinitionFile kind, const QByteArray &className,
                          const QString &fileName, const TReportNames &reportNames)
{
    const QByteArray contents = ExportDefinition(connection, kind, className, reportNames);
    // QSaveFile writes aside and replaces the target at commit, so a failed write keeps an
    // existing file as it was. The export is finished before this, so a server error does not
    // touch the file either.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        throw ETolvanUserError(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
}

QByteArrayList DefinitionClasses(const QList<QByteArray> &roots, TDefinitionFile kind)
{
    const auto refuse = [](const QByteArray &root) {
        return ETolvanUserError(QStringLiteral("The file holds %1, which is not part of a class definition; "
                                               "nothing was imported.")
                                    .arg(ToUnicode(root)));
    };
    QByteArrayList classes;
    // The classes are collected in a pass of their own, so that the second pass can judge which
    // class owns a blob whatever the order of the roots.
    for (const QByteArray &root : roots)
        if (const auto name = StringSubscript(root, "^oddDEF")) {
            // Comparing with the rebuilt reference accepts just the exact spelling this code
            // writes. Names starting with '%' are refused even when they are valid class names.
            if (!IsValidClassName(*name) || name->startsWith('%') || root != DefinitionReference(*name))
                throw refuse(root);
            classes.append(*name);
        }
    for (const QByteArray &root : roots) {
        if (StringSubscript(root, "^oddDEF"))
            continue;
        if (kind == TDefinitionFile::Form) {
            // Data roots carry no name, so their owner cannot be told here; RestoreBlob later uses
            // only those a name entry leads to.
            if (IdSubscript(root))
                continue;
            if (const auto name = StringSubscript(root, "^BLOB"); name && root == NamedBlobReference(*name)) {
                const bool owned = std::any_of(classes.begin(), classes.end(), [&](const QByteArray &cls) {
                    // A blob belongs to a class as its design, under the class's own name, or as a
                    // report, under the prefix followed by at least one more character.
                    return *name == cls || (name->startsWith(FormReportPrefix(cls)) && name->size() > FormReportPrefix(cls).size());
                });
                if (owned)
                    continue;
            }
        }
        // One foreign root refuses the whole file. In a class file that includes every blob root,
        // as blobs are accepted for forms alone.
        throw refuse(root);
    }
    if (classes.isEmpty())
        throw ETolvanUserError(QStringLiteral("The file holds no class definition; nothing was imported."));
    return classes;
}

TDefinitionImport ImportDefinition(TMConnect &connection, TDefinitionFile kind, const QByteArray &contents,
                                   const std::function<bool(const QByteArray &className)> &accept)
{
    TDefinitionImport result;
    WithTransferBlob(connection, ImportFailure, [&](const QByteArray &id) {
        // QBuffer wants a non-const array; opened read-only, it leaves contents unchanged.
        QBuffer data(const_cast<QByteArray *>(&contents));
        data.open(QIODevice::ReadOnly);
        if (connection.WriteRawBlob(id.toInt(), data) < 0)
            throw ETolvanUserError(QString::fromLatin1(ImportFailure));
        const QList<QByteArray> roots = TransferBlobRoots(connection, id);
        // Throws outside the per-class try, so an unacceptable file ends the import before accept
        // is asked or a class restored.
        result.Classes = DefinitionClasses(roots, kind);
        for (const QByteArray &className : std::as_const(result.Classes)) {
            // A declined class stays in Classes but enters neither Imported nor Errors, which is
            // how the caller can tell it from a failed one.
            if (accept && !accept(className))
                continue;
            try {
                RestoreClass(connection, kind, id, roots, className);
                // Reached only when RestoreClass came back without an exception. Just
                // ETolvanUserError is caught per class; other exceptions leave the loop and end
                // the import.
                result.Imported.append(className);
            } catch (const ETolvanUserError &error) {
                result.Errors.append(QStringLiteral("Class '%1' was not imported: %2").arg(ToUnicode(className), error.message()));
            }
        }
    });
    return result;
}
