// Code insight of the code editors: the template store and what completion and parameter hints
// read from the studio.
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/classnodekind.h"
#include "connection/notifier.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/inheritance.h"
#include "editors/classpages/classeditor.h"
#include "editors/insight/serverinsight.h"
#include "editors/insight/templates.h"
#include "editors/insight/view/editorinsight.h"
#include "editors/lexers/basiclexer.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "platform/gui/busyindicator.h"
#include "platform/gui/codeeditor.h"
#include "platform/codepage.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

// Sets up code insight at start: it loads the templates, imports old ones, and fills the shared
// CodeInsightServices with callbacks that read the explorer, the settings and the connection's
// notifier. The editors' insight code gets its data through these callbacks at the time of each
// request, so it sees the current class and options. The explorer must exist before installation.
// UninstallCodeInsight clears the shared services again, because they hold pointers into this
// window.
void TMainForm::InstallCodeInsight()
{
    // The program's folder is not writable for a user: the store is written under the user's
    // data folder, and read from there once it exists.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    FCodeInsight = std::make_unique<TCodeInsightAdaptor>(QDir(programDir).filePath(QStringLiteral("studio.dci")),
                                                         QDir(dataDir).filePath(QStringLiteral("studio.dci")));
    QStringList problems;
    QString error;
    if (!FCodeInsight->LoadTemplates(&error))
        problems << QStringLiteral("The code templates could not be read: %1").arg(error);
    // Both folders are tried even if one fails. Each failure is formatted into the list at once,
    // so reusing the error variable loses nothing.
    for (const QString &dir : {programDir, dataDir}) {
        if (!FCodeInsight->ImportOldTemplates(QDir(dir).filePath(QStringLiteral("tlvdev.dci")), &error))
            problems << QStringLiteral("The old code templates could not be imported: %1").arg(error);
    }
    // Told once the window is up; the window opens either way.
    if (!problems.isEmpty())
        TGuiWaitHook::RunWhenIdle(this, [this, problems] { FConnection.Notify().message(problems.join(u'\n')); });

    HookCommand(QStringLiteral("miNewBasicRoutine"), [this] { NewBasicRoutine(); });

    FInsightInheritance = std::make_unique<TInheritance>(FExplorer->Workspace());
    TCodeInsightServices &services = CodeInsightServices();
    // A plain pointer: FCodeInsight keeps ownership, so it must outlive its use through the
    // services.
    services.Templates = FCodeInsight.get();
    services.Model = [this] { return ServerInsightModel(*FExplorer, *FInsightInheritance); };
    services.Setting = [this](const QString &name) { return FSettings.ReadValue(name).toBool(); };
    // A negative delay counts as none: -50 gives 0, while 300 stays 300.
    services.CompletionDelay = [this] { return std::max(0, FEditorSettings.CodeCompleteDelay); };
    services.ShowError = [this](const QString &message) { FConnection.Notify().message(message); };
    services.ClassMethodContext = [this](TInsightEditor &editor, TInsightModel &model) {
        QWidget *page = EditorPage(QStringLiteral("tsMethodCode"));
        // The page may be missing, which counts as not shown. isVisible is also false while a
        // parent is hidden.
        model.MethodCodePage = page && page->isVisible();
        model.CurrentClassName = ToUnicode(FExplorer->CurrentClassName());
        // If the current class is not loaded, the editor's include code and form flag keep the
        // values they came with.
        if (const TCacheClass *cls = FExplorer->FindLoadedClass(FExplorer->CurrentClassName())) {
            editor.ClassIncludeCode = ToUnicode(cls->IncludeCode);
            editor.ClassIsForm = cls->IsForm();
        }
        const TClassNode *node = FExplorer->Selected();
        // The node kind and the member are both checked before the cast to TCacheMethod; for other
        // nodes FormalSpec is left as it was.
        if (node && node->Data.Kind == ckMethod && HasMember(node->Data.Member))
            editor.FormalSpec = ToUnicode(MemberAs<TCacheMethod>(node->Data.Member)->FormalSpec);
    };
}

// Reuses the New Routine command and then swaps the lexer of the editor that is active afterwards.
// The command must be triggered first, or the lexer would be set on the previously active editor.
void TMainForm::NewBasicRoutine()
{
    // A new untitled routine, written in Basic: the Basic highlighter binds Basic completion.
    QAction *newRoutine = Command(QStringLiteral("miNewRoutine"));
    if (!newRoutine)
        return;
    newRoutine->trigger();
    TCodeEditor *editor = FRoutines->Tabs().ActiveEditor();
    if (!editor)
        return;
    QsciLexer *old = editor->lexer();
    // The editor is the new lexer's parent and deletes it with itself.
    editor->setLexer(new TBasicLexer(editor));
    // Deleted only after the swap, since setLexer still detaches the editor from the old lexer. A
    // null pointer is harmless here.
    delete old;
}

void TMainForm::UninstallCodeInsight()
{
    // Assigning a default object drops the template pointer and the callbacks that capture this
    // window, so it must happen before the window's members are destroyed.
    CodeInsightServices() = TCodeInsightServices();
}
