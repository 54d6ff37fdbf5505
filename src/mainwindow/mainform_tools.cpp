// The Tools menu's commands (their work is the tools area's) and the options dialog.
#include "mainwindow/mainform.h"

#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/workspace.h"
#include "mainwindow/dialogs/globalviewerlimits.h"
#include "mainwindow/dialogs/optionsform.h"
#include "mainwindow/outputwindow.h"
#include "tools/view/toolsarea.h"

#include <QSpinBox>

void TMainForm::InstallTools()
{
    FTools = new TToolsArea(FConnection, this);
    FTools->FlushMessages = [this] { FOutput->FlushMessages(); };
    // Turns a member function of the tools area into a plain callable for HookCommand. Anything
    // the command throws is shown as an error here and does not leave the handler. FTools is read
    // when the command runs, not when it is hooked.
    const auto guarded = [this](void (TToolsArea::*command)()) {
        return [this, command] {
            try {
                (FTools->*command)();
            } catch (...) {
                ShowErrorOf(std::current_exception());
            }
        };
    };
    HookCommand(QStringLiteral("Bin1"), guarded(&TToolsArea::LoadFileIntoGlobal));
    // Both menu items run the same command, so a change to LoadFileIntoGlobal shows in each.
    HookCommand(QStringLiteral("BinCachel1"), guarded(&TToolsArea::LoadFileIntoGlobal));
    HookCommand(QStringLiteral("Cache1"), guarded(&TToolsArea::LoadFileAsCode));
    HookCommand(QStringLiteral("CSP1"), guarded(&TToolsArea::CopyCSPExportScript));
    HookCommand(QStringLiteral("ExportJAVA"), guarded(&TToolsArea::ExportJavaProjections));
    HookCommand(QStringLiteral("N19"), guarded(&TToolsArea::RunStreamTest));
}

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
    // The hook gets the form with its callbacks in place but before LoadSettings, so values it
    // sets in the fields may be overwritten below.
    if (OptionsFormShown)
        OptionsFormShown(form);
    form.LoadSettings();
    form.SetTemplates(FCodeInsight.get());
    form.FetchEdit()->setValue(FEditorSettings.FetchTimes);
    form.LenEdit()->setValue(FEditorSettings.MaxLen);
    // Leaving the dialog without accepting skips the tree refresh, the writing of the limits and
    // the rereading of the settings.
    if (RunDialog(&form) != QDialog::Accepted)
        return;
    if (form.ExplorerOptionsChanged())
        FExplorer->RefreshClassTree();
    TGlobalViewerLimits limits;
    limits.FetchTimes = form.FetchEdit()->value();
    limits.MaxLen = form.LenEdit()->value();
    // Written on a fresh profile too, so the values chosen here are the ones read next time.
    limits.Write();
    // The settings are read back last, once the limits have been written, so the window's own
    // copies follow what is stored.
    FCSPRoot = FSettings.ReadValue(QStringLiteral("CSPRoot")).toString();
    ReadEditorSettings();
}
