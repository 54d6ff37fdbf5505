// The main window's part of the Tools menu and the options dialog: asks for files, names and
// folders, runs the tools' server work and puts their results on the clipboard.
#include "mainwindow/mainform.h"

#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/tolvanerror.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/classlistreader.h"
#include "workspace/workspace.h"
#include "mainwindow/dialogs/globalviewerlimits.h"
#include "mainwindow/dialogs/optionsform.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/duallistdialog.h"
#include "platform/gui/messageboxes.h"
#include "tools/toolscommands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpinBox>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

} // namespace

void TMainForm::InstallTools()
{
    ToolPrompts.OpenFile = [this] { return QFileDialog::getOpenFileName(this); };
    ToolPrompts.InputText = [this](const QString &caption, const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, caption, QString(), QLineEdit::Normal, text, &ok);
        return ok ? std::optional<QString>(answer) : std::nullopt;
    };
    ToolPrompts.ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this); };
    ToolPrompts.ChooseClasses = [this]() -> std::optional<QStringList> {
        QStringList names;
        for (const QByteArray &name : ReadClassList(FConnection))
            names << ToUnicode(name);
        TDualListDialog dialog(QStringLiteral("Classes"), names, {}, this);
        if (RunDialog(&dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.Chosen();
    };
    const auto guarded = [this](void (TMainForm::*command)()) {
        return [this, command] {
            try {
                (this->*command)();
            } catch (...) {
                ShowErrorOf(std::current_exception());
            }
        };
    };
    HookCommand(QStringLiteral("Bin1"), guarded(&TMainForm::LoadFileIntoGlobal));
    HookCommand(QStringLiteral("BinCachel1"), guarded(&TMainForm::LoadFileIntoGlobal));
    HookCommand(QStringLiteral("Cache1"), guarded(&TMainForm::LoadFileAsCode));
    HookCommand(QStringLiteral("CSP1"), guarded(&TMainForm::CopyCSPExportScript));
    HookCommand(QStringLiteral("ExportJAVA"), guarded(&TMainForm::ExportJavaProjections));
    HookCommand(QStringLiteral("N19"), guarded(&TMainForm::RunStreamTest));
}

void TMainForm::LoadFileIntoGlobal()
{
    const QString path = ToolPrompts.OpenFile();
    if (path.isEmpty())
        return;
    const std::optional<QString> answer = ToolPrompts.InputText(QStringLiteral("Введите имя Глобала"),
                                                                QString::fromLatin1(TToolsCommands::DefaultGlobalName));
    if (!answer || answer->isEmpty())
        return;
    const QByteArray global = FromUnicode(*answer);
    if (const QString problem = TToolsCommands::GlobalNameProblem(global); !problem.isEmpty()) {
        ShowInfo(problem);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    TToolsCommands(FConnection).LoadIntoGlobal(global, file);
    FOutput->FlushMessages();
    QApplication::clipboard()->setText(TToolsCommands::GlobalPageClass(path, global).join(kCRLF));
    ShowInfo(QStringLiteral("Файл загружен в глобал. Код для получения данных находится в буфере."));
}

void TMainForm::LoadFileAsCode()
{
    const QString path = ToolPrompts.OpenFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    QApplication::clipboard()->setText(TToolsCommands(FConnection).FileToCode(file).join(kCRLF));
    ShowInfo(QStringLiteral("Загрузка прошла успешно. Результат работы в буфере обмена."));
}

void TMainForm::CopyCSPExportScript()
{
    const QStringList files = KnownCSPFiles ? KnownCSPFiles() : QStringList();
    QApplication::clipboard()->setText(TToolsCommands::CSPExportScript(files).join(kCRLF));
    ShowInfo(QStringLiteral("Список CSP страниц находится в буфере."));
}

void TMainForm::ExportJavaProjections()
{
    const std::optional<QStringList> classes = ToolPrompts.ChooseClasses();
    if (!classes || classes->isEmpty())
        return;
    const QString folder = ToolPrompts.ChooseFolder();
    if (folder.isEmpty())
        return;
    TToolsCommands(FConnection).ExportJava(*classes, folder);
    FOutput->FlushMessages();
}

void TMainForm::RunStreamTest() { ShowInfo(TToolsCommands(FConnection).StreamTest().join(QString())); }

// ---------------------------------------------------------------- options

void TMainForm::miOptionsClick()
{
    TOptionsForm form(FSettings, this);
    form.DefaultCSPRoot = [this] { return FWorkspace->Facts().WebRoot().toString(); };
    form.GlobalViewerFontChosen = [this](const QFont &font) {
        FEditorSettings.GlobalViewerFontName = font.family();
        FEditorSettings.GlobalViewerFontSize = font.pointSize();
    };
    form.CodeCompletionChanged = [this](bool automatic, int delay) {
        FEditorSettings.CodeComplete = automatic;
        FEditorSettings.CodeCompleteDelay = delay;
    };
    if (OptionsFormShown)
        OptionsFormShown(form);
    form.LoadSettings();
    form.SetTemplates(FCodeInsight.get());
    form.FetchEdit()->setValue(FEditorSettings.FetchTimes);
    form.LenEdit()->setValue(FEditorSettings.MaxLen);
    if (RunDialog(&form) != QDialog::Accepted)
        return;
    if (form.ExplorerOptionsChanged())
        FExplorer->RefreshClassTree();
    TGlobalViewerLimits limits;
    limits.FetchTimes = form.FetchEdit()->value();
    limits.MaxLen = form.LenEdit()->value();
    // Written on a fresh profile too, so the values chosen here are the ones read next time.
    limits.Write();
    FCSPRoot = FSettings.ReadValue(QStringLiteral("CSPRoot")).toString();
    ReadEditorSettings();
}
