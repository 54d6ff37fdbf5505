#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TMConnect;
class TCSPService;
class TStudioShell;

// The Tools menu's work as a user meets it: each command asks for what it needs (a file, a
// global name, classes and a folder), runs the server work of TToolsCommands and puts its
// result on the clipboard or in a message. It gives the Tools menu's commands their work and
// asks the shell for the CSP pages known.
class TToolsArea : public QObject
{
public:
    TToolsArea(TStudioShell &shell, TCSPService &csp);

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

    TStudioShell &FShell;
    TCSPService &FCSP;
    TMConnect &FConnection;
};
