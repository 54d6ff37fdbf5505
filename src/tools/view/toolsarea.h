#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class TMConnect;

// The Tools menu's work as a user meets it: each command asks for what it needs (a file, a
// global name, classes and a folder), runs the server work of TToolsCommands and puts its
// result on the clipboard or in a message. The window registers the commands and hands it the
// CSP pages known and the output window's flush.
class TToolsArea : public QObject
{
public:
    TToolsArea(TMConnect &connection, QWidget *window);

    // What the tools ask the user; by default the file, input and list dialogs.
    struct TPrompts
    {
        // A local file to read; empty when cancelled.
        std::function<QString()> OpenFile;
        std::function<std::optional<QString>(const QString &caption, const QString &text)> InputText;
        // The folder the Java export writes to; empty when cancelled.
        std::function<QString()> ChooseFolder;
        std::function<std::optional<QStringList>()> ChooseClasses;
    };
    TPrompts Prompts;
    // The CSP file names the CSP area knows; none when unset.
    std::function<QStringList()> KnownCSPFiles;
    // Shows what the server printed while a tool ran.
    std::function<void()> FlushMessages;

    // Tools > a file into a global, with a CSP page class serving it on the clipboard.
    void LoadFileIntoGlobal();
    // Tools > a file as ObjectScript code on the clipboard.
    void LoadFileAsCode();
    // Tools > an export script for the CSP pages on the clipboard.
    void CopyCSPExportScript();
    // Tools > Java projections of the classes chosen into a folder.
    void ExportJavaProjections();
    void RunStreamTest();

private:
    void Flush();

    TMConnect &FConnection;
};
