#pragma once

// The development server with an area shell over a logged-on connection, for the suites of the
// areas of the Classes page (class pages, member area, class operations). Commands run as a user
// runs them: through the shell's registered actions, what they throw recorded as the window would
// show it. FakeClassPagesSuite adds the class pages stood in for, for the areas that take them.

#include "classmodel/cacheclass.h"
#include "connection/blob_devserver_fixture.h"
#include "connection/serverinfo.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/commandids.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/modalscript.h"
#include "support/scopedenvdir.h"

#include <QAction>
#include <QLayout>
#include <QLineEdit>

#include <memory>

namespace testsupport {

class ClassAreaSuite : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        shell = std::make_unique<TAreaShell>(conn);
        // What a command throws reaches the user as the window's message box would show it.
        shell->Commands().ShowError = [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const ETolvanException &e) {
                errors << e.message();
            } catch (const std::exception &e) {
                errors << QString::fromLocal8Bit(e.what());
            }
        };
        // What the server prints goes to Messages, as the window's output takes it.
        conn.OnTerminalOutput = [this](const QByteArray &text) {
            QStringList lines;
            for (const QByteArray &line : text.split('\n'))
                if (!line.trimmed().isEmpty())
                    lines << QString::fromLatin1(line.trimmed());
            shell->AddMessages(lines);
        };
        shell->ShowNavigatorPage(TNavigatorPage::Classes);
    }
    void TearDown() override
    {
        conn.OnTerminalOutput = nullptr;
        shell.reset();
        ConnectedDevServer::TearDown();
    }

    // The shell's action of a command, its state brought up to date as a menu's opening does.
    QAction *Command(TCommandId id)
    {
        shell->UpdateCommands();
        return shell->Command(id);
    }
    bool Enabled(TCommandId id)
    {
        QAction *action = Command(id);
        return action && action->isEnabled();
    }
    // Runs a command as the user does; false when the command was off.
    bool Run(TCommandId id)
    {
        if (!Enabled(id))
            return false;
        shell->Command(id)->trigger();
        return true;
    }
    // The object the locks ask about is the explorer's current class, as on the window's Classes
    // page.
    void LocksAskAbout(TClassExplorer &explorer)
    {
        shell->Locks().CurrentObject = [&explorer](QByteArray &name, TObjectKind &kind) {
            name = explorer.CurrentClassName();
            kind = TObjectKind::Class;
            return true;
        };
    }
    bool OnServer(const QByteArray &className) { return TServerInfo(conn).ClassDefined(className); }
    // A modal step that types text into the window's first edit box and presses OK.
    static TModalScript::TStep Type(const QString &text)
    {
        return [text](QWidget *modal) {
            if (auto *edit = modal->findChild<QLineEdit *>())
                edit->setText(text);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->accept();
        };
    }

    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    std::unique_ptr<TAreaShell> shell;
    // What the commands threw, as the user read it.
    QStringList errors;
};

// The fake class pages answering from their tree as the class pages do: GotoClass selects the
// class's node (the member area's New commands go from a member node to its class through it),
// and the current class is the tree's (the hierarchy dock follows it).
class TClassPagesOnTree : public TFakeClassPages
{
public:
    using TFakeClassPages::TFakeClassPages;
    QByteArray CurrentClassName() const override { return ClassTree().CurrentClassName(); }
    bool GotoClass(const QByteArray &name) override
    {
        Shown << name;
        return ClassTree().GotoClass(name);
    }
};

// The class pages stood in for: an explorer that has listed the server's classes, with its tree
// on the Classes page as the class pages lay it out. A suite builds its area after SetUp and
// drops it before TearDown.
class FakeClassPagesSuite : public ClassAreaSuite
{
protected:
    void SetUp() override
    {
        ClassAreaSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        classPages = std::make_unique<TClassPagesOnTree>(shell->Workspace());
        TClassExplorer &explorer = Explorer();
        // The explorer asks through the connection's recorder: its Yes/No/Cancel questions are answered No.
        notes.choice = TNotifier::TAnswer::No;
        LocksAskAbout(explorer);
        explorer.ReadServerMajorVersion();
        explorer.FirstRun();
        QWidget *classes = shell->NavigatorTab(TNavigatorPage::Classes);
        panel = new TClassExplorerPanel(explorer, classes);
        classes->layout()->addWidget(panel);
    }
    void TearDown() override
    {
        delete panel;
        classPages.reset();
        ClassAreaSuite::TearDown();
    }

    TClassExplorer &Explorer() { return classPages->ClassTree(); }
    TClassNode *Root(const QByteArray &name) { return Explorer().Tree().FindClassTreeNode(ckClass, name, nullptr, name); }
    // Chooses a class in the tree, or a member of it (its node is there once the class is
    // loaded); the node chosen, null when there is none.
    TClassNode *Select(const QByteArray &className, const QByteArray &member = {}, quint8 kind = ckProperty)
    {
        TClassNode *node = Root(className);
        if (!node || !Explorer().Select(node) || member.isEmpty())
            return node;
        node = Explorer().Tree().FindClassTreeNode(kind, className, node, member);
        if (node)
            Explorer().Select(node);
        return node;
    }

    std::unique_ptr<TClassPagesOnTree> classPages;
    TClassExplorerPanel *panel = nullptr;
};

} // namespace testsupport
