// The main window's part of the class pages: it creates the area, puts its explorer on the
// Classes page and wires it to the window's own pieces (the lock panel of the status bar, the
// Messages page, the designer, the form code generator, the close sequence).
#include "mainwindow/mainform.h"

#include "formdesign/formdesigner.h"
#include "formdesign/generator/dfmanalyzer.h"

#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/classeditor.h"
#include "editors/classpages/view/classpagesarea.h"
#include "editors/classpages/view/classpagesdocuments.h"
#include "mainwindow/outputwindow.h"
#include "workspace/documents.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/statusbarpanels.h"
#include "projects/tolvanproject.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QListWidget>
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

TClassExplorer &TMainForm::Explorer() const { return FClassPages->Explorer(); }

void TMainForm::InstallClassPages()
{
    FLocks = std::make_unique<TObjectLocks>(FConnection);
    FDocuments = std::make_unique<TDocuments>(*FLocks, FConnection.Notify());
    FWorkspace = std::make_unique<TWorkspace>(FConnection, *FLocks);
    FClassPages = std::make_unique<TClassPagesArea>(*this, *FClassEditor, FDesignLink, FProjectLink);
    FExplorer = &FClassPages->Explorer();
    FClassDocuments = std::make_unique<TClassPagesDocuments>(*FClassPages, *this);
    SetClassesPage(FClassPages->Panel());

    TObjectLocks &locks = *FLocks;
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

    TClassCommands &commands = FClassPages->Commands();
    const auto optimized = [this] { return FSettings.ReadValue(QStringLiteral("GenerateOptimizedInitialization")).toBool(); };
    commands.GenerateFormCode = [this, optimized](TCacheClass &cls) { GenerateFormCode(cls, optimized(), &FConnection); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            FCommands->Run([this] { CheckServerChanges(); });
    });
    // A loaded class chosen in the explorer is compared with the server, as the window's
    // activation compares the document in front.
    FExplorer->OnLoadedClassReselected = [this] { FDocuments->CheckActive(); };
    ConfigureEditorPages();
}

void TMainForm::ConfigureEditorPages()
{
    FClassEditor->ConfigureEditorPages({FWorkspace->ServerMajorVersion(), FWorkspace->Facts().KnownVersion()});
}
