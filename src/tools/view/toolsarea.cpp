/*
 * Connects menu commands to the server tools and handles the dialogue with the user around them.
 * The constructor fills Prompts with dialogs run through the shell and hooks each command to a
 * method. A command asks its questions first and returns quietly when one is cancelled, then runs
 * TToolsCommands on the shared connection, and last fills the clipboard or shows a message. Errors
 * are thrown, not handled here, so a failed tool never reaches its closing message.
 */
#include "tools/view/toolsarea.h"
#include "platform/gui/textprompt.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/duallistdialog.h"
#include "platform/gui/messageboxes.h"
#include "shell/studioshell.h"
#include "tools/toolscommands.h"
#include "workspace/classlistreader.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QWidget>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Opened without the Text flag, so line ends are not translated and the tools get the file's exact
// bytes.
void OpenOrRaise(QFile &file, const QString &path)
{
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
}

} // namespace

// The window is the QObject parent and deletes this object with itself. The prompts and hooked
// commands capture this, so the object must live as long as they can be called.
TToolsArea::TToolsArea(TStudioShell &shell)
    : QObject(shell.Window()), FShell(shell), FConnection(shell.Connection())
{
    QWidget *window = shell.Window();
    // The file and folder dialogs are our own (not the desktop's), run through the shell.
    const auto choose = [this, window](QFileDialog::FileMode mode, const QString &name) {
        QFileDialog dialog(window);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(mode);
        if (mode == QFileDialog::Directory)
            dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAccessibleName(name);
        // Cancelling and accepting without a selection both give an empty string, the one sign of
        // "no answer" that the commands test for.
        if (FShell.RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    Prompts.OpenFile = [choose] { return choose(QFileDialog::ExistingFile, QStringLiteral("File to load")); };
    Prompts.InputText = [this, window](const QString &caption, const QString &text) -> std::optional<QString> {
        return AskText(window, caption, QString(), text, QString(),
                       [this](QDialog &dialog) { return FShell.RunModal(dialog); });
    };
    Prompts.ChooseFolder = [choose] {
        return choose(QFileDialog::Directory, QStringLiteral("Folder for the Java projections"));
    };
    // The class list is read from the server each time the dialog opens. Cancelling gives nullopt,
    // while accepting with nothing chosen gives an empty list; ExportJavaProjections stops on
    // either.
    Prompts.ChooseClasses = [this, window]() -> std::optional<QStringList> {
        QStringList names;
        for (const QByteArray &name : ReadClassList(FConnection))
            names << ToUnicode(name);
        TDualListDialog dialog(QStringLiteral("Classes"), names, {}, window);
        if (FShell.RunModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.Chosen();
    };

    // The shell's command wrapper shows what a tool throws.
    const auto hook = [this](TCommandId name, void (TToolsArea::*command)()) {
        FShell.HookCommand(name, [this, command] { (this->*command)(); });
    };
    hook(CommandId::Bin1, &TToolsArea::LoadFileIntoGlobal);
    // Both command ids run the same method.
    hook(CommandId::BinCachel1, &TToolsArea::LoadFileIntoGlobal);
    hook(CommandId::Cache1, &TToolsArea::LoadFileAsCode);
    hook(CommandId::CSP1, &TToolsArea::CopyCSPExportScript);
    hook(CommandId::ExportJAVA, &TToolsArea::ExportJavaProjections);
    hook(CommandId::N19, &TToolsArea::RunStreamTest);
}

void TToolsArea::Flush()
{
    // No lines of its own: what the server printed while the tool ran is shown now.
    FShell.AddMessages({});
}

// Everything that can be refused locally, the answers, the name and the opening of the file, comes
// before the first request. The clipboard is replaced only after the load returns, so a load that
// throws leaves its old content.
void TToolsArea::LoadFileIntoGlobal()
{
    const QString path = Prompts.OpenFile();
    if (path.isEmpty())
        return;
    const std::optional<QString> answer = Prompts.InputText(QStringLiteral("Введите имя Глобала"),
                                                            QString::fromLatin1(TToolsCommands::DefaultGlobalName));
    if (!answer || answer->isEmpty())
        return;
    const QByteArray global = FromUnicode(*answer);
    // LoadIntoGlobal makes the same check but throws; asking here first shows the reason as a
    // plain message before the file is opened.
    if (const QString problem = TToolsCommands::GlobalNameProblem(global); !problem.isEmpty()) {
        ShowInfo(problem);
        return;
    }
    QFile file(path);
    OpenOrRaise(file, path);
    TToolsCommands(FConnection).LoadIntoGlobal(global, file);
    Flush();
    QApplication::clipboard()->setText(TToolsCommands::GlobalPageClass(path, global).join(kCRLF));
    ShowInfo(QStringLiteral("Файл загружен в глобал. Код для получения данных находится в буфере."));
}

void TToolsArea::LoadFileAsCode()
{
    const QString path = Prompts.OpenFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    OpenOrRaise(file, path);
    // The whole code is generated before setText is called, so an exception midway leaves the
    // clipboard untouched.
    QApplication::clipboard()->setText(TToolsCommands(FConnection).FileToCode(file).join(kCRLF));
    ShowInfo(QStringLiteral("Загрузка прошла успешно. Результат работы в буфере обмена."));
}

// Only text is built here and no tool runs on the server. With no CSP pages known, the script
// still collects the classes and routines.
void TToolsArea::CopyCSPExportScript()
{
    const QStringList files = FShell.KnownCSPFiles();
    QApplication::clipboard()->setText(TToolsCommands::CSPExportScript(files).join(kCRLF));
    ShowInfo(QStringLiteral("Список CSP страниц находится в буфере."));
}

// Nothing is sent until both the classes and the folder are known.
void TToolsArea::ExportJavaProjections()
{
    const std::optional<QStringList> classes = Prompts.ChooseClasses();
    if (!classes || classes->isEmpty())
        return;
    const QString folder = Prompts.ChooseFolder();
    if (folder.isEmpty())
        return;
    TToolsCommands(FConnection).ExportJava(*classes, folder);
    Flush();
}

// The reads are joined without a separator, so any line breaks in the message come from the
// stream's own text.
void TToolsArea::RunStreamTest() { ShowInfo(TToolsCommands(FConnection).StreamTest().join(QString())); }
