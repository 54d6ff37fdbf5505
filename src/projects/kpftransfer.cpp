#include "projects/kpftransfer.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "classmodel/classrequests.h"
#include "connection/blob.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/projectimport.h"
#include "projects/tolvanproject.h"
#include "projects/transferblob.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace {

QString Latin(const QByteArray &serverText) { return ToUnicode(serverText); }

} // namespace

QByteArray ProjectNodeReference(const QByteArray &projectName)
{
    return "^TLProject(" + StringLiteral(projectName) + ')';
}

void ExportKpf(QIODevice &stream, TMConnect &connection, const QByteArray &projectName, const QList<QByteArray> &pictures,
               const QList<QByteArray> &classLines, const TKpfClassText &classText, TNotifier &notifier)
{
    const int total = int(classLines.size() + pictures.size()) + 1;
    int done = 0;
    notifier.progressSet(0);
    if (stream.write(KpfSignature, 4) != 4)
        throw ETolvanUserError(QStringLiteral("Cannot write the project file: %1").arg(stream.errorString()));

    const char *failure = "Error while exporting class!";
    WithTransferBlob(connection, failure, [&](const QByteArray &id) {
        const QByteArray answer = connection.GetValue("$$ExportToBLOB^%ZGLEXIM(" + id + ','
                                                      + StringLiteral(ProjectNodeReference(projectName)) + ')');
        if (answer.toInt() < 1)
            throw ETolvanUserError(QString::fromLatin1(failure));
        QBuffer payload;
        payload.open(QIODevice::ReadWrite);
        if (connection.ReadRawBlob(id.toInt(), payload) < 0)
            throw ETolvanUserError(QString::fromLatin1(failure));
        WriteRecord(stream, kpfProject, payload.data(), {}, projectName);
    });
    notifier.progressSet(ProgressPercent(++done, total));

    for (const QByteArray &line : classLines) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq < 0 ? line : line.left(eq);
        const QByteArray description = eq < 0 ? QByteArray() : line.mid(eq + 1);
        const std::optional<QByteArray> text = classText(name);
        if (!text)
            throw ETolvanUserError(QStringLiteral("Class '%1' does not exist!").arg(Latin(name)));
        WriteRecord(stream, kpfClass, *text, description, name);
        notifier.progressSet(ProgressPercent(++done, total));
    }
    for (const QByteArray &picture : pictures) {
        QBuffer data;
        data.open(QIODevice::ReadWrite);
        ReadNamedBlob(connection, projectName + '.' + picture, data);
        WriteRecord(stream, kpfPicture, data.data(), {}, picture);
        notifier.progressSet(ProgressPercent(++done, total));
    }
    notifier.status(QStringLiteral("Project was exported successfully!"));
}

namespace {

// Restores the project record's node through the transfer routine, only when the blob holds the
// node of that project alone, into the job's scratch node, and answers that node once the restored
// header is the project's. The stored project is not touched: the project's save puts the staged
// node in place at the end of the import.
QByteArray StageProjectNode(TMConnect &connection, const TFileItem &record)
{
    const QByteArray reference = ProjectNodeReference(record.Name);
    const char *failure = "Error while importing class!";
    QByteArray staged;
    WithTransferBlob(connection, failure, [&](const QByteArray &id) {
        QBuffer payload(const_cast<QByteArray *>(&record.Data));
        payload.open(QIODevice::ReadOnly);
        if (connection.WriteRawBlob(id.toInt(), payload) < 0)
            throw ETolvanUserError(QString::fromLatin1(failure));
        const QList<QByteArray> roots = TransferBlobRoots(connection, id);
        if (roots.size() != 1 || roots.first() != reference)
            throw ETolvanUserError(QStringLiteral("The project file does not hold the project %1 alone: it holds %2.")
                                       .arg(Latin(reference), roots.isEmpty() ? QStringLiteral("nothing readable")
                                                                              : Latin(QByteArrayList(roots).join(", "))));
        const QByteArray scratch = TransferScratch(connection, "^mtempTolvanProject", "K", failure);
        RestoreAside(connection, id, reference, scratch, failure);
        try {
            const QByteArray header = connection.GetValue("$g(" + scratch + ")=$lb(\"TLVP\","
                                                          + StringLiteral(record.Name) + ')');
            if (header != "1")
                throw ETolvanUserError(QString::fromLatin1(failure));
        } catch (const std::exception &) {
            if (connection.Active())
                connection.KillVarRaw(scratch);
            throw;
        }
        staged = scratch;
    });
    return staged;
}

} // namespace

bool ImportKpf(TMConnect &connection, const QList<TFileItem> &items, const TKpfImport &choice, TNotifier &notifier)
{
    const auto statusLine = [&](const QString &line) {
        if (choice.OnStatusLine)
            choice.OnStatusLine(line);
        else
            notifier.status(line);
    };
    if (items.isEmpty() || items.first().Name.isEmpty())
        throw ETolvanUserError(QString::fromLatin1(InvalidKpfMessage));
    const TFileItem &record = items.first();
    TTolvanProject project(&connection, QByteArray(), choice.HasProjectClass);

    statusLine(QStringLiteral("Importing project contents..."));
    qsizetype chosenClasses = 0;
    for (qsizetype k = 1; k < items.size(); ++k)
        if (items[k].Kind == kpfClass && IsChosenName(choice.Classes, items[k].Name))
            ++chosenClasses;
    qsizetype pictures = 0;
    for (qsizetype k = 1; k < items.size(); ++k)
        if (items[k].Kind == kpfPicture)
            ++pictures;
    const int total = int(chosenClasses + pictures) + 1;
    int done = 0;
    notifier.progressSet(0);

    // The project goes in place last, once its classes are stored, in the one request of its
    // save: a stop anywhere before leaves the stored project as it was (the classes stored by then
    // stay), never a project that lists what is not there yet. Until then its node waits aside.
    const QByteArray staged = StageProjectNode(connection, record);
    notifier.progressSet(ProgressPercent(++done, total));
    bool failed = false;
    bool saving = false;
    QList<const TFileItem *> unlisted;
    try {
        project.Name = record.Name;
        project.StagedNode = staged;
        project.Open();

        // A picture the project lists goes in with the project's save, in the request that puts
        // its node and pictures in place, so a stop in between never leaves half a picture; one
        // it does not list is written on its own after the project.
        for (qsizetype k = 1; k < items.size(); ++k) {
            const TFileItem &item = items[k];
            if (item.Kind != kpfPicture)
                continue;
            if (IsChosenName(choice.Pictures, item.Name)) {
                if (item.Name.contains('/') || item.Name.contains('\\') || item.Name.isEmpty()) {
                    statusLine(QStringLiteral("Picture '%1' has no valid name and is skipped.").arg(Latin(item.Name)));
                    failed = true;
                } else if (TImageItem *listed = project.FindImage(item.Name) ? project.FindImage(item.Name)
                                                                              : project.FindIcon(item.Name)) {
                    listed->SetData(item.Data);
                } else {
                    unlisted.append(&item);
                    continue; // its progress comes with its write
                }
            }
            notifier.progressSet(ProgressPercent(++done, total));
        }

        for (qsizetype k = 1; k < items.size(); ++k) {
            const TFileItem &item = items[k];
            if (item.Kind != kpfClass || !IsChosenName(choice.Classes, item.Name))
                continue;
            statusLine(QStringLiteral("Importing class '%1'...").arg(Latin(item.Name)));
            TCDLParser parser(item.Data, connection.GetServerVersion());
            parser.Parse();
            auto classes = parser.TakeClasses();
            const QString name = Latin(item.Name);
            QString refusal;
            if (classes.size() != 1)
                refusal = classes.empty() ? QStringLiteral("The record of class '%1' holds no class.").arg(name)
                                          : QStringLiteral("The record of class '%1' holds several classes.").arg(name);
            else
                refusal = ImportedClassRefusal(*classes.front(), item.Name);
            if (!refusal.isEmpty()) {
                statusLine(refusal);
                failed = true;
            } else {
                std::unique_ptr<TCacheClass> cls = std::move(classes.front());
                if (const QString skipped = DeliverImportedClass(project, connection, std::move(cls), ImportFormatKpf,
                                                                 choice.OnClassImported);
                    !skipped.isEmpty()) {
                    statusLine(skipped);
                    failed = true;
                }
            }
            notifier.progressSet(ProgressPercent(++done, total));
        }

        saving = true;
        project.Save(true);
    } catch (const std::exception &) {
        if (!saving)
            statusLine(QStringLiteral("The import stopped before the project was saved: project '%1' on the server "
                                      "is as it was, and the classes imported before the stop are saved.")
                           .arg(Latin(record.Name)));
        // The staged node is the job's own; the server clears it at its next start anyway.
        if (connection.Active()) {
            try {
                connection.KillVarRaw(staged);
            } catch (const std::exception &) {
                // the connection went after all: the error that stopped the import is the one told
            }
        }
        throw;
    }

    for (const TFileItem *item : unlisted) {
        QBuffer data(const_cast<QByteArray *>(&item->Data));
        data.open(QIODevice::ReadOnly);
        if (!WriteNamedBlob(connection, record.Name + '.' + item->Name, data)) {
            statusLine(QStringLiteral("Error while saving picture '%1'!").arg(Latin(item->Name)));
            failed = true;
        }
        notifier.progressSet(ProgressPercent(++done, total));
    }
    return !failed;
}
