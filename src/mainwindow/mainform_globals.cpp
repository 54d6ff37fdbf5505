// The main window's part of the globals area: the Globals page and the "View Global" page, the
// Delete and Save As commands on the Globals page, "Delete globals...", the list's refresh, the
// viewer's settings and the server dialogs.
#include "mainwindow/mainform.h"

#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/cachedialog.h"
#include "shell/commandtable.h"
#include "platform/codepage.h"

#include <QComboBox>
#include <QFont>
#include <QTabWidget>
#include <QTreeWidget>

// Connects the globals area to the window: it builds the area from widgets found in the navigator,
// then gives it callbacks for settings, page switching and server dialogs. Menu and toolbar
// commands run through hooks into that area, and the globals list is loaded on demand by a
// page-change handler. The two dialog functions at the end do the modal work for those callbacks
// and return nullopt when the user cancels. InstallGlobals has to run before
// GlobalsAfterReconnect, which uses FGlobals without a check, while ApplyGlobalViewerSettings may
// be called earlier.
void TMainForm::InstallGlobals()
{
    auto *list = FNavigator->findChild<QTreeWidget *>(QStringLiteral("GlobalsListView"));
    auto *filterPanel = FNavigator->findChild<QWidget *>(QStringLiteral("pnlGlobalsFilter"));
    QWidget *globalsPage = FNavigator->findChild<QWidget *>(QStringLiteral("tsGlobals"));
    FGlobals = new TGlobalsArea(FConnection, list, filterPanel, EditorPage(QStringLiteral("tsGlobalView")), this);
    TGlobalsArea &area = *FGlobals;

    // The setting is read at each call, so a changed option takes effect without installing the
    // area again.
    area.ConfirmNodeDelete = [this] {
        return FSettings.ReadValue(QStringLiteral("GlobalConfirmNodeDelete")).toBool();
    };
    area.ShowViewerPage = [this, globalsPage] {
        // Changing the navigator page emits currentChanged synchronously, so showing the viewer
        // can also trigger the first load of the list through the handler below.
        FNavigator->setCurrentWidget(globalsPage);
        ShowPagesByTag(200);
        FEditorPages->setCurrentWidget(EditorPage(QStringLiteral("tsGlobalView")));
    };
    // The copy asks before it replaces a global, once.
    area.ChooseSaveName = [this](const QString &caption, const QString &filter,
                                 const QString &fileName) -> std::optional<QString> {
        // The dialog works with bytes and the area with Unicode, so the name is converted on the
        // way in and again on the way out. A cancelled dialog stays nullopt and does not become an
        // empty name.
        const std::optional<QByteArray> name = ServerSaveName(caption, filter, FromUnicode(fileName));
        return name ? std::optional<QString>(ToUnicode(*name)) : std::nullopt;
    };
    area.ChooseOpenNames = [this](const QString &caption, const QString &okCaption, const QString &filter,
                                  const QString &fileName) {
        // The two false arguments ask for a single selection and leave the namespace-only
        // restriction off. The chosen names go back as bytes, without conversion.
        return ServerOpenNames(caption, okCaption, filter, FromUnicode(fileName), false, false);
    };

    // The list is loaded when its page is first shown.
    connect(FNavigator, &QTabWidget::currentChanged, this, [this, globalsPage] {
        // With no active connection the list stays unloaded, and a later switch to this page tries
        // again. Once it is loaded, page switches no longer read the server.
        if (FNavigator->currentWidget() != globalsPage || FGlobals->ListLoaded() || !FConnection.Active())
            return;
        try {
            FGlobals->LoadGlobalList();
        } catch (...) {
            // Qt does not support exceptions leaving a slot, so a failed load is reported here.
            ShowErrorOf(std::current_exception());
        }
    });
    // Shared condition for the delete and save commands: both need a selected global.
    const auto selected = [this] { return !FGlobals->SelectedGlobal().isEmpty(); };
    for (const char *name : {"tbDelete", "miDelete"})
        HookPageCommand(QString::fromLatin1(name), TNavigatorPage::Globals, [this] { FGlobals->DeleteSelectedGlobal(); },
                        selected);
    HookPageCommand(QStringLiteral("miSaveAs"), TNavigatorPage::Globals, [this] { FGlobals->SaveSelectedGlobalAs(); },
                    selected);
    // The condition above depends on the selection, so the commands are brought up to date
    // whenever it changes.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    HookCommand(QStringLiteral("mmiDeleteGlobals"),
                [this] { FGlobals->DeleteGlobals(CommandContext().Page == TNavigatorPage::Globals); });
    // Refresh All on this page reads the globals list again and leaves the class list alone.
    HookPageCommand(QStringLiteral("miRefreshAll"), TNavigatorPage::Globals, [this] { FGlobals->LoadGlobalList(); });
    // Refresh reads the viewer's global again.
    HookPageCommand(
        QStringLiteral("miRefreshClass"), TNavigatorPage::Globals, [this] { FGlobals->ShowReference(); },
        [this] { return !FGlobals->ReferenceBox()->currentText().trimmed().isEmpty(); });
}

void TMainForm::ApplyGlobalViewerSettings()
{
    // Settings can be applied before the area exists; nothing is stored here in that case.
    if (!FGlobals)
        return;
    FGlobals->SetLimits(FEditorSettings.FetchTimes, FEditorSettings.MaxLen);
    QFont font(FEditorSettings.GlobalViewerFontName);
    // QFont needs a point size above zero, so a stored 0 or a negative size becomes 10, while 12
    // stays 12.
    font.setPointSize(FEditorSettings.GlobalViewerFontSize > 0 ? FEditorSettings.GlobalViewerFontSize : 10);
    FGlobals->SetViewerFont(font);
}

void TMainForm::GlobalsAfterReconnect()
{
    FGlobals->SetBitStringAvailable(FHasProjectClass);
    FGlobals->ClearGlobalView();
    // A list that was never loaded is left alone: ListLoaded stays false and the page-change
    // handler reads it when the page is shown.
    if (FGlobals->ListLoaded())
        FGlobals->LoadGlobalList();
}

std::optional<QByteArray> TMainForm::ServerSaveName(const QString &caption, const QString &filter,
                                                    const QByteArray &fileName)
{
    TCacheSaveDialog dialog(FConnection);
    dialog.Caption = caption;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.Parent = this;
    dialog.SetFileName(fileName);
    // Answers the dialog's replace question with yes, since the copy itself asks; otherwise the
    // user would be asked twice.
    dialog.AskReplace = [](const QString &, const QString &) { return true; };
    // When set, RunServerDialog takes over the modal run of the dialog; when empty, the dialog
    // keeps its own.
    if (RunServerDialog)
        dialog.RunModal = RunServerDialog;
    if (!dialog.Execute())
        return std::nullopt;
    return dialog.FileName();
}

std::optional<QList<QByteArray>> TMainForm::ServerOpenNames(const QString &caption, const QString &okCaption,
                                                           const QString &filter, const QByteArray &fileName,
                                                           bool multiSelect, bool namespaceItemsOnly)
{
    TCacheOpenDialog dialog(FConnection);
    dialog.Caption = caption;
    dialog.OKCaption = okCaption;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.MultiSelect = multiSelect;
    dialog.DoNotDisplayNonNamspaceItems = namespaceItemsOnly;
    dialog.Parent = this;
    dialog.SetFileName(fileName);
    if (RunServerDialog)
        dialog.RunModal = RunServerDialog;
    // nullopt means cancelled, which callers can tell apart from a list of names.
    if (!dialog.Execute())
        return std::nullopt;
    return dialog.Files();
}
