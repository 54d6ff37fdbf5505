#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class TMConnect;

// The small tools of the Tools menu that work on the server or write server code for the user:
// a local file's bytes into a global (with a CSP page class that serves them), a file's bytes
// as ObjectScript code, an export script for CSP files, classes and routines, the Java export
// and the stream test. No widgets: the main window asks for files and names and shows results.
class TToolsCommands
{
public:
    explicit TToolsCommands(TMConnect &connection) : FConnection(connection) {}

    // Bytes per global node, and per line of generated code.
    static constexpr int GlobalBlockSize = 5000;
    static constexpr int CodeBlockSize = 50;
    // Reads of the stream test before it gives up on a stream that does not end.
    static constexpr int MaxStreamReads = 1000;
    static constexpr const char *DefaultGlobalName = "^BLOB(\"image.jpg\")";

    // Why a global name answered by the user cannot be used; empty when it can.
    static QString GlobalNameProblem(const QByteArray &globalName);

    // Sends the file's bytes into the global, one node per GlobalBlockSize bytes numbered from 1,
    // through terminal requests. Returns the number of nodes written. A name outside the grammar
    // raises ETolvanUserError before anything is sent; a server error raises ECacheObjectError and
    // leaves the nodes already written.
    int LoadIntoGlobal(const QByteArray &globalName, QIODevice &file);
    // The terminal requests for that, without sending them.
    static QList<QByteArray> GlobalLoadRequests(const QByteArray &globalName, const QByteArray &bytes);

    // The CSP page class that serves the global's bytes and exports them with the class.
    static QStringList GlobalPageClass(const QString &filePath, const QByteArray &globalName);

    // The file's bytes as lines of ObjectScript that write them again (Base64 through the server).
    QStringList FileToCode(QIODevice &file);

    // The export script for the known CSP files, all classes and the routines.
    static QStringList CSPExportScript(const QStringList &cspFiles);

    // Exports each class as a Java projection into the folder (a path on the server).
    void ExportJava(const QStringList &classNames, const QString &folder);
    static QByteArray ExportJavaRequest(const QString &className, const QString &folder);

    // Writes three lines into a character stream and reads it back.
    QStringList StreamTest();

private:
    void Terminal(const QByteArray &commandLine);

    TMConnect &FConnection;
};
