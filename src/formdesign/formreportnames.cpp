/*
 * Answers the report names found in a loaded class's design and fetches the bytes of one report
 * from the server connection.
 */
#include "formdesign/formreportnames.h"

#include "classmodel/cacheclass.h"
#include "connection/blob.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "workspace/workspace.h"

void GetFormReportNames(const TWorkspace &Workspace, const QByteArray &ClassName, bool Optimized,
                        QByteArrayList &List)
{
    const TCacheClass *cls = Workspace.FindLoadedClass(ClassName);
    if (!cls)
        throw ETolvanUserError(QStringLiteral("Class '%1' not found!").arg(ToUnicode(ClassName)));
    // A class without a design has no reports: List stays as the caller passed it.
    if (cls->DesignStream.isEmpty())
        return;
    TDFMAnalyzer analyzer(cls->DesignStream, true, Optimized);
    analyzer.GetReportNames(List);
}

QByteArray LoadFormReport(TMConnect &Connection, const QByteArray &ClassName, const QByteArray &Report)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The buffer has to be open for writing before the blob is read into it; if nothing is
    // written, the answer is empty bytes.
    ReadNamedBlob(Connection, FormReportKey(ClassName, Report), stream);
    return stream.data();
}
