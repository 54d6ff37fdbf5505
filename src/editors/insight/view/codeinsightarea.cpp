/*
 * Connects code insight to the running studio: it loads the templates, creates the inheritance
 * helper and fills the shared CodeInsightServices() table with callbacks. Those callbacks refer to
 * the shell's objects and to the constructor's service arguments, all of which must therefore
 * outlive this object. The templates and the inheritance helper belong to this object, and the
 * table only borrows them.
 */
#include "editors/insight/view/codeinsightarea.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/classnodekind.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classtree.h"
#include "editors/insight/serverinsight.h"
#include "editors/insight/templates.h"
#include "editors/insight/view/editorinsight.h"
#include "platform/codepage.h"
#include "platform/gui/busyindicator.h"
#include "shell/classpagesservice.h"
#include "shell/classselectionservice.h"
#include "shell/loadedclassservice.h"
#include "shell/studioshell.h"
#include "workspace/inheritance.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWidget>

TCodeInsightArea::TCodeInsightArea(TStudioShell &shell, TClassPagesService &classPages, TLoadedClassService &classes,
                                   TClassSelectionService &selection, std::function<int()> completionDelay)
{
    // The program's folder is not writable for a user: the store is written under the user's
    // data folder, and read from there once it exists.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder must exist before the import below, which may save the store there; QSaveFile
    // does not create folders.
    QDir().mkpath(dataDir);
    FTemplates = std::make_unique<TCodeInsightAdaptor>(QDir(programDir).filePath(QStringLiteral("studio.dci")),
                                                       QDir(dataDir).filePath(QStringLiteral("studio.dci")));
    QStringList problems;
    QString error;
    // Loading comes before the import, which compares old names with the loaded ones and writes
    // the lists back whole. A failure is noted and the setup goes on.
    if (!FTemplates->LoadTemplates(&error))
        problems << QStringLiteral("The code templates could not be read: %1").arg(error);
    // Both folders are tried, and a failure in the first does not keep the second from being
    // imported.
    for (const QString &dir : {programDir, dataDir}) {
        if (!FTemplates->ImportOldTemplates(QDir(dir).filePath(QStringLiteral("tlvdev.dci")), &error))
            problems << QStringLiteral("The old code templates could not be imported: %1").arg(error);
    }
    // Told once the window is up; the window opens either way.
    TMConnect &connection = shell.Connection();
    // The list is captured by value because it is a local of this constructor and the callback
    // runs later.
    if (!problems.isEmpty())
        TGuiWaitHook::RunWhenIdle(shell.Window(),
                                  [&connection, problems] { connection.Notify().message(problems.join(u'\n')); });

    TWorkspace &workspace = shell.Workspace();
    FInheritance = std::make_unique<TInheritance>(workspace, connection.Notify());
    TCodeInsightServices &services = CodeInsightServices();
    services.Templates = FTemplates.get();
    // Each call builds a new model, so its class names are those loaded at that moment. The
    // captured pointer is a plain one; ownership stays with FInheritance.
    services.Model = [&workspace, inheritance = FInheritance.get()] { return ServerInsightModel(workspace, *inheritance); };
    TVRegistry &settings = shell.Settings();
    services.Setting = [&settings](const QString &name) { return settings.ReadValue(name).toBool(); };
    // A negative delay counts as 0: -5 gives 0, while 300 stays 300.
    services.CompletionDelay = [completionDelay] { return std::max(0, completionDelay()); };
    services.ShowError = [&connection](const QString &message) { connection.Notify().message(message); };
    services.ClassMethodContext = [&shell, &classPages, &classes, &selection](TInsightEditor &editor,
                                                                               TInsightModel &model) {
        QWidget *page = shell.EditorPage(QStringLiteral("tsMethodCode"));
        // A missing page counts as not visible.
        model.MethodCodePage = page && page->isVisible();
        const QByteArray current = classPages.CurrentClassName();
        model.CurrentClassName = ToUnicode(current);
        // If the current class is not loaded, the editor's include code and form flag keep the
        // values they came with.
        if (const TCacheClass *cls = classes.FindLoadedClass(current)) {
            editor.ClassIncludeCode = ToUnicode(cls->IncludeCode);
            editor.ClassIsForm = cls->IsForm();
        }
        const TClassNode *node = selection.SelectedNode();
        // The kind is checked before MemberAs treats the member as a method. With any other
        // selection, FormalSpec is left as it was.
        if (node && node->Data.Kind == ckMethod && HasMember(node->Data.Member))
            editor.FormalSpec = ToUnicode(MemberAs<TCacheMethod>(node->Data.Member)->FormalSpec);
    };
}

// The body runs before the members are destroyed, so the table lets go of its pointers while
// FTemplates and FInheritance still exist.
TCodeInsightArea::~TCodeInsightArea() { CodeInsightServices() = TCodeInsightServices(); }
