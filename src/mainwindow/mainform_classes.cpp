// The main window's part of the class explorer: the Classes page, and the wiring of the explorer
// and the object locks to the window's pages, questions, status bar and commands.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/objectlocks.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"

#include "classmodel/cacheclass.h"
#include "connection/serverinfo.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"

#include <QEvent>
#include <QHelpEvent>
#include <QTabWidget>
#include <QToolTip>

namespace {

constexpr int LockPanel = 5;

// The lock panel's hint, asked when the hint is about to show.
class TLockPanelHint : public QObject
{
public:
    TLockPanelHint(QWidget *panel, TObjectLocks &locks) : QObject(panel), FLocks(locks)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        const QString hint = FLocks.GetLockHint();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint, static_cast<QWidget *>(watched));
        return true;
    }

private:
    TObjectLocks &FLocks;
};

QString PageName(QTabWidget *pages)
{
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

} // namespace

TClassExplorerPanel *TMainForm::ClassExplorerPanel() const { return FClassPanel.data(); }

void TMainForm::InstallClassExplorer()
{
    FLocks = std::make_unique<TObjectLocks>(FConnection);
    FExplorer = std::make_unique<TClassExplorer>(FConnection, *FLocks, &FSettings);
    FClassPanel = new TClassExplorerPanel(*FExplorer);
    SetClassesPage(FClassPanel);
    CurrentClassSelection = [this]() -> std::optional<TClassSelection> {
        TClassNode *node = FExplorer->Selected();
        TClassNode *classNode = node;
        while (classNode && classNode->Data.Kind != ckClass)
            classNode = classNode->Parent();
        if (!classNode)
            return std::nullopt;
        return TClassSelection{ToUnicode(classNode->Text), node == classNode ? QString() : ToUnicode(node->Text)};
    };

    TObjectLocks &locks = *FLocks;
    TClassExplorer &explorer = *FExplorer;

    locks.CurrentObject = [this](QByteArray &name, TObjectKind &kind) {
        const QString page = PageName(FNavigator);
        if (page == QLatin1String("tsClasses")) {
            TClassNode *node = FExplorer->Selected();
            while (node && node->Data.Kind != ckClass)
                node = node->Parent();
            if (node && node->Data.Class)
                name = node->Data.Class->Name;
            kind = TObjectKind::Class;
            return true;
        }
        // The routine editor names its object once it exists.
        return page == QLatin1String("tsRoutinesList");
    };
    locks.ShowLockIndicator = [this](const QString &text) { FStatusBar->SetPanelText(LockPanel, text); };
    locks.UpdateLockIndicator();
    connect(FStatusBar, &TStatusBarPanels::PanelDoubleClicked, this, [this](int index) {
        if (index == LockPanel)
            FLocks->ToggleObjectLock(FStatusBar->PanelText(LockPanel).trimmed() == QLatin1String("RO"));
    });
    if (QWidget *panel = FStatusBar->PanelWidget(LockPanel))
        new TLockPanelHint(panel, locks);
    connect(FNavigator, &QTabWidget::currentChanged, this, [this] { FLocks->RefreshLockState(); });

    explorer.AskYesNoCancel = [](const QString &question) {
        switch (ShowMessageDialog(question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  TMsgDlgType::mtConfirmation)) {
        case QMessageBox::Yes:
            return TClassExplorer::TAnswer::Yes;
        case QMessageBox::No:
            return TClassExplorer::TAnswer::No;
        default:
            return TClassExplorer::TAnswer::Cancel;
        }
    };
    explorer.ShowPagesByTag = [this](int tag) { ShowPagesByTag(tag); };
    explorer.ClassesPageShown = [this] {
        const QString page = PageName(FNavigator);
        return page == QLatin1String("tsClasses") || page == QLatin1String("tsOI");
    };
    explorer.ClassExists = [this](const QByteArray &name) { return TServerInfo(FConnection).ClassExists(name); };
    explorer.OnClassCommandsEnabled = [this](bool enabled) {
        FDocumentationAction->setEnabled(enabled);
        if (QAction *doc = findChild<QAction *>(QStringLiteral("miShowDocumentation")))
            doc->setEnabled(enabled);
    };
    FClassPanel->Tree()->ShowPath = [](const QString &path) { ShowInfo(path); };

    // Modified classes are offered for saving before a reconnect and at closing; the ones the
    // user declines are dropped, never saved.
    AddCloseQuery({QStringLiteral("classes"), [this] { return FExplorer->Classes().AnyModified(); },
                   [this] { return FExplorer->SaveModifiedClasses() ? TCloseAnswer::Saved : TCloseAnswer::Cancel; }});
}
