// The main window's Save and Compile commands for classes, the close question about modified
// classes and the change check when the studio becomes active again.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/classeditor.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "mainwindow/outputwindow.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "connection/serverinfo.h"
#include "connection/vregistry.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"
#include "projects/tolvanproject.h"
#include "workspace/objectlocks.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {

QString CurrentPageName(QTabWidget *pages)
{
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

// The hourglass while it lives.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TMainForm::SetStatusText(const QString &text) { FStatusBar->SetPanelText(0, text); }

QByteArray TMainForm::CompileResult() const { return FClassCommands->CompileResult(); }

bool TMainForm::ClassExists(const QByteArray &ClassName) { return TServerInfo(FConnection).ClassExists(ClassName); }

void TMainForm::InstallClassCommands()
{
    FClassCommands = std::make_unique<TClassCommands>(*FExplorer, &FSettings);
    TClassCommands &commands = *FClassCommands;
    commands.Status = [this](const QString &text) { SetStatusText(text); };
    commands.ClearMessages = [this] {
        ShowOutputWindow(true);
        FOutput->FlushMessages();
        FOutput->Messages()->clear();
    };
    commands.AddMessage = [this](const QString &line) {
        // What the compiler printed comes first.
        FOutput->FlushMessages();
        FOutput->Messages()->addItem(line);
        FOutput->Messages()->setCurrentRow(FOutput->Messages()->count() - 1);
    };
    commands.AskYesNo = [](const QString &question) { return AskYesNo(question); };
    commands.EditorApplying = [this] { return FClassEditor->Applying(); };
    commands.ProgressBegin = [this] { ProgressBegin(); };
    commands.ProgressEnd = [this] { ProgressEnd(); };
    const auto optimized = [this] { return FSettings.ReadValue(QStringLiteral("GenerateOptimizedInitialization")).toBool(); };
    commands.GenerateFormCode = [optimized](TCacheClass &cls) { GenerateFormCode(cls, optimized()); };
    // A form class's design is checked before it is saved (the Design area answers).
    commands.CheckFormDesign = [this](TCacheClass &cls) { return CheckFormDesign(cls); };

    FExplorer->SaveClass = [this](TCacheClass &cls) { return SaveClass(cls.Name); };
    FExplorer->CheckServerChanges = [this](TCacheClass *cls) {
        if (!FConnection.IsBusy())
            FClassCommands->CheckServerChanges(cls);
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            CheckServerChanges();
    });

    ChooseClassesToCompile = [this](const QString &proposed) {
        bool ok = false;
        // The caption's second letter is a Cyrillic "о", as the studio has always shown it.
        const QString text =
            QInputDialog::getText(this, QStringLiteral("Cоmpile classes"),
                                  QStringLiteral("Classes (separated by commas):"), QLineEdit::Normal, proposed, &ok);
        QByteArrayList names;
        if (ok)
            for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
                names << FromUnicode(name.trimmed());
        return names;
    };

    // The member lists on the group pages: rename in place and delete.
    const auto memberNode = [this](TClassNodeKind kind, const QByteArray &name) -> TClassNode * {
        TClassNode *group = FExplorer->Selected();
        for (int i = 0; group && i < group->ChildCount(); ++i)
            if (group->Child(i)->Data.Kind == kind && !group->Child(i)->Data.Inherited && group->Child(i)->Text == name)
                return group->Child(i);
        return nullptr;
    };
    FClassEditor->RenameMember = [this, memberNode](TClassNodeKind kind, const QByteArray &oldName,
                                                    const QByteArray &newName) {
        if (TClassNode *node = memberNode(kind, oldName))
            FClassCommands->RenameMember(node, newName);
    };
    FClassEditor->DeleteMembers = [this, memberNode](TClassNodeKind kind, const QList<QByteArray> &names) {
        if (!AskYesNo(QStringLiteral("Remove selected item(s)?")))
            return;
        TClassNode *group = FExplorer->Selected();
        for (const QByteArray &name : names) {
            TClassNode *classNode = FExplorer->CurrentClassNode();
            if (classNode && classNode->Data.Class && classNode->Data.Class->System)
                break;
            if (TClassNode *node = memberNode(kind, name))
                DeleteMemberNode(node);
        }
        if (group && FExplorer->Selected() == group)
            FExplorer->ShowNodeDetails(group);
    };

    // Modified classes (and edits still on the pages) are offered for saving before a reconnect
    // and at closing: Yes saves, No leaves them unsaved, Cancel keeps the window open.
    AddCloseQuery({QStringLiteral("classes"),
                   [this] { return FExplorer->PaneChanged() || FExplorer->Classes().AnyModified(); },
                   [this] {
                       bool allow = true;
                       FExplorer->ClassTreeChanging(FExplorer->Selected(), allow);
                       if (!allow)
                           return TCloseAnswer::Cancel;
                       return SaveModifiedClasses() ? TCloseAnswer::Saved : TCloseAnswer::Cancel;
                   }});
}

bool TMainForm::SaveClass(const QByteArray &ClassName)
{
    try {
        return FClassCommands->SaveClass(ClassName) != TClassCommands::TSaveResult::Refused;
    } catch (...) {
        ShowErrorOf(std::current_exception());
        return false;
    }
}

bool TMainForm::SaveModifiedClasses() { return FExplorer->SaveModifiedClasses(); }

void TMainForm::miApplyChangesClick()
{
    if (!FExplorer->PaneChanged())
        return;
    try {
        FExplorer->ApplyNodeChanges(FExplorer->Selected());
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

bool TMainForm::ApplyBeforeClassCommand()
{
    const QString page = CurrentPageName(FNavigator);
    if (page != QLatin1String("tsClasses") && page != QLatin1String("tsOI"))
        return false;
    if (!FExplorer->PaneChanged())
        return true;
    try {
        FExplorer->ApplyNodeChanges(FExplorer->Selected());
        return true;
    } catch (...) {
        // A refused apply keeps the edits on the pages; nothing is saved or compiled.
        ShowErrorOf(std::current_exception());
        return false;
    }
}

void TMainForm::tbSaveClick()
{
    // Routines, CSP pages and the project are saved by their own editors (the CSP area's
    // LoadCSPPage follows a CSP page's save).
    if (!ApplyBeforeClassCommand())
        return;
    {
        TWaitCursor wait;
        try {
            FClassCommands->SaveClass(FExplorer->CurrentClassName());
        } catch (...) {
            SetStatusText(QStringLiteral("Ready"));
            ShowErrorOf(std::current_exception());
        }
        SetStatusText(QStringLiteral("Ready"));
    }
    if (TClassNode *node = FExplorer->Selected())
        FExplorer->ClassTreeChange(node);
}

void TMainForm::tbCompileClick()
{
    if (!ApplyBeforeClassCommand())
        return;
    {
        TWaitCursor wait;
        try {
            FClassCommands->CompileClass(FExplorer->CurrentClassName());
        } catch (...) {
            ShowErrorOf(std::current_exception());
        }
        SetStatusText(QStringLiteral("Ready"));
        FStatusBar->SetPanelText(1, QStringLiteral("%1 %").arg(0));
    }
    if (TClassNode *node = FExplorer->Selected())
        FExplorer->ClassTreeChange(node);
}

void TMainForm::miCompileClassesClick()
{
    const QString proposed =
        FExplorer->CurrentClassNode() ? ToUnicode(FExplorer->CurrentClassName()) + QStringLiteral(".cls") : QString();
    QByteArrayList names = ChooseClassesToCompile ? ChooseClassesToCompile(proposed) : QByteArrayList();
    if (names.isEmpty())
        return;
    for (QByteArray &name : names)
        if (name.toLower().endsWith(".cls"))
            name.chop(4);
    TWaitCursor wait;
    try {
        FClassCommands->CompileClasses(names);
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

void TMainForm::CheckServerChanges()
{
    // Never inside a running request (the activation can arrive while one waits).
    if (!FConnection.Active() || FConnection.IsBusy())
        return;
    const QString page = CurrentPageName(FNavigator);
    if (page == QLatin1String("tsRoutinesList")) {
        CheckDocumentChanges(FRoutines->Tabs(), QStringLiteral("Routine"));
        return;
    }
    if (page == QLatin1String("tsCSPs")) {
        CheckDocumentChanges(FCSP->Tabs(), QStringLiteral("CSP File"));
        return;
    }
    if (page != QLatin1String("tsClasses"))
        return;
    TClassNode *node = FExplorer->CurrentClassNode();
    TCacheClass *cls = node ? node->Data.Class : nullptr;
    if (!cls || !cls->Loaded)
        return;
    try {
        FClassCommands->CheckServerChanges(cls);
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
}

void TMainForm::CheckDocumentChanges(TServerDocumentTabs &tabs, const QString &kindWord)
{
    // A change of less than this many seconds is the studio's own save.
    constexpr qint64 ChangedAfterSeconds = 9;
    TServerDocumentTab *tab = tabs.ActiveTab();
    if (!tab || tab->TimeStamp.isEmpty() || FCheckingDocument)
        return;
    FCheckingDocument = true;
    const QByteArray name = tab->Name();
    try {
        const QByteArray server = FExplorer->GetObjectTimeStamp(name);
        if (!server.isEmpty() && server != tab->TimeStamp
            && FClassCommands->StampDifference(server, tab->TimeStamp) >= ChangedAfterSeconds) {
            const bool locked = FLocks->IsCurrentObjectLocked();
            if (AskYesNo(QStringLiteral("%1 \"%2\" has changed, would you like to reload it?")
                             .arg(kindWord, ToUnicode(name))))
                tabs.ReloadActive();
            else
                // The edit stays; its save asks before it replaces the server's text.
                tab->ServerChanged = true;
            // The same change is reported once.
            tab->TimeStamp = server;
            if (locked) {
                QByteArray current;
                TObjectKind kind = TObjectKind::None;
                if (FLocks->GetCurrentObject(current, kind) && current == name)
                    FLocks->SetObjectLocked(name, kind, 1);
            }
        }
    } catch (...) {
        FCheckingDocument = false;
        throw;
    }
    FCheckingDocument = false;
}

void TMainForm::DeleteMemberNode(TClassNode *node)
{
    try {
        FClassCommands->DeleteMemberNode(node);
    } catch (...) {
        ShowErrorOf(std::current_exception());
    }
    FClassEditor->Clear();
}
