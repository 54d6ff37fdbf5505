// Tools > Options: the settings dialog and what the window takes from it.
#include "mainwindow/mainform.h"

#include "connection/vregistry.h"
#include "editors/insight/view/codeinsightarea.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/workspace.h"
#include "mainwindow/dialogs/globalviewerlimits.h"
#include "mainwindow/dialogs/optionsform.h"
#include "mainwindow/outputwindow.h"

#include <QSpinBox>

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
    form.LoadSettings();
    form.SetTemplates(FCodeInsight->Templates());
    form.FetchEdit()->setValue(FEditorSettings.FetchTimes);
    form.LenEdit()->setValue(FEditorSettings.MaxLen);
    if (RunModal(form) != QDialog::Accepted)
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
