// The CSP tree, list and editor tabs on the development server: the masks and filters of the
// tree, deleting inside an application only, the browser address, and a page's life from the
// skeleton through save with compile, reopen, copy and delete, with the faults a save or copy
// must not hide.
#include "workspace/objectlocks.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/insight/templates.h"
#include "editors/insight/view/completionpopup.h"
#include "editors/insight/view/editorinsight.h"
#include "editors/routines/view/cachedialog.h"

#include "connection/blob_devserver_fixture.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/filtercontrol.h"
#include "projects/tolvanproject.h"
#include "shell/commandtable.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/scopedenvdir.h"
#include "platform/gui/commandids.h"

#include <QAction>
#include <csignal>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;
using TAnswer = TServerDocumentTabs::TAnswer;

namespace {

class CSPArea : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        // The name the user gave the server: the browser goes there.
        conn.SetServerAddress(QStringLiteral("devhost"));
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Yes to every Yes/No question; the save questions take answers, then Cancel.
        notes.answer = true;
        // The area as the window builds it, on a shell of its own with the project area stood in
        // for.
        shell = std::make_unique<TAreaShell>(conn);
        projectLink.Provide(projects);
        area = std::make_unique<TCSPArea>(*shell, projectLink);
        tree = area->Tree();
        list = area->List();
        filter = area->Filter();
        tabs = shell->EditorPages()->findChild<QTabWidget *>(QStringLiteral("CSPControls"));
        // The page's commands act while the navigator shows the CSP page.
        shell->ShowNavigatorPage(TNavigatorPage::CSP);
        Tabs().ChooseSaveName = [this](const QString &, const QString &, int, QByteArray &name) {
            if (saveAs.isEmpty())
                return false;
            name = saveAs;
            return true;
        };
        Tabs().RunCompile = [this](const QByteArray &command) {
            compiles << command;
            conn.ExecuteTerminalRaw(command);
        };
        conn.OnTerminalOutput = [this](const QByteArray &text) {
            for (const QByteArray &line : text.split('\n'))
                if (line.trimmed().size() > 2)
                    messages << QString::fromLatin1(line.trimmed());
        };
        root = server.dataDir() + "/files";
    }
    TCSPTabs &Tabs() { return area->Tabs(); }
    void Put(const QString &relative, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(root + '/' + relative).path());
        QFile f(root + '/' + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray Disk(const QString &relative)
    {
        QFile f(root + '/' + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The tree as "caption(children)" texts, depth first.
    static QString Shape(QTreeWidgetItem *item)
    {
        QString text = item->text(0);
        if (item->childCount()) {
            QStringList children;
            for (int i = 0; i < item->childCount(); ++i)
                children << Shape(item->child(i));
            text += '(' + children.join(',') + ')';
        }
        return text;
    }
    QString TreeShape()
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << Shape(tree->topLevelItem(i));
        return out.join(';');
    }
    QStringList Listed()
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem *Node(const QString &url)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, TCSPArea::UrlRole).toByteArray() == url.toLatin1())
                return *it;
        return nullptr;
    }
    void Select(const QString &url)
    {
        QTreeWidgetItem *node = Node(url);
        ASSERT_NE(node, nullptr) << url.toStdString();
        tree->setCurrentItem(node);
    }
    QStringList Captions()
    {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
        return out;
    }

    void TearDown() override
    {
        area.reset();
        shell.reset();
        ConnectedDevServer::TearDown();
    }

    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    std::unique_ptr<TAreaShell> shell;
    TFakeProjects projects;
    TServiceLink<TProjectService> projectLink;
    QTreeWidget *tree = nullptr;
    QTreeWidget *list = nullptr;
    TFilterControl *filter = nullptr;
    QTabWidget *tabs = nullptr;
    std::unique_ptr<TCSPArea> area;
    QString root;
    // What the area asked and told through its connection's notifier (the fixture's recorder).
    QStringList &questions = notes.questions;
    QStringList &shown = notes.messages;
    QStringList messages;
    QList<QByteArray> compiles;
    QList<TAnswer> &answers = notes.choices;
    QByteArray saveAs;
};

} // namespace

TEST_F(CSPArea, TreeMasksListFilterAndTheEmptyFilter)
{
    Put("csp/user/a.csp", "<p>");
    Put("csp/user/b.csr", "x");
    Put("csp/user/c.js", "x");
    Put("csp/user/sub/page.csp", "<p>");
    Put("csp/user/sub/deeper/z.CSP", "<p>");
    const struct
    {
        QString masks;
        QString tree;
        QStringList list;
    } cases[] = {
        {"*.csp;*.csr", "/csp/user(sub(deeper(z.CSP),page.csp),a.csp,b.csr)",
         {"/csp/user/a.csp", "/csp/user/sub/deeper/z.CSP", "/csp/user/sub/page.csp"}},
        {"*", "/csp/user(sub(deeper(z.CSP),page.csp),a.csp,b.csr,c.js)",
         {"/csp/user/a.csp", "/csp/user/sub/deeper/z.CSP", "/csp/user/sub/page.csp"}},
        {" a* ; ?.JS ", "/csp/user(sub(deeper),a.csp,c.js)",
         {"/csp/user/a.csp", "/csp/user/sub/deeper/z.CSP", "/csp/user/sub/page.csp"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.masks.toStdString());
        filter->SetActive(true);
        area->ApplyCSPFilter(c.masks, true);
        EXPECT_EQ(TreeShape(), c.tree);
        EXPECT_EQ(Listed(), c.list);
    }
    // The flat list's own text box filters without asking the server.
    area->ListFilter()->setEditText(QStringLiteral("SUB/"));
    area->FillCSPFileList();
    EXPECT_EQ(Listed(), (QStringList{"/csp/user/sub/deeper/z.CSP", "/csp/user/sub/page.csp"}));
    area->ListFilter()->setEditText(QString());

    // A filter that matches nothing says so once and the tree comes back unfiltered.
    filter->SetActive(true);
    area->ApplyCSPFilter(QStringLiteral("*.none"), true);
    EXPECT_EQ(shown, QStringList{"No CSP files found for current filter expression."});
    EXPECT_FALSE(filter->Active());
    EXPECT_EQ(TreeShape(), "/csp/user(sub(deeper(z.CSP),page.csp),a.csp,b.csr,c.js)");
}

TEST_F(CSPArea, DeleteFoldersAndFilesAndViewInTheBrowser)
{
    Put("csp/user/full/a.csp", "<p>");
    QDir().mkpath(root + "/csp/user/empty");
    Put("csp/user/sub/page.csp", "<p>");
    area->LoadCSPTree();

    Select("/csp/user/sub/page.csp");
    area->Action(CommandId::Viewinbrowser1)->trigger();
    ASSERT_EQ(shell->Opened.size(), 1);
    EXPECT_EQ(shell->Opened.first(), QUrl("http://devhost:1972/csp/user/sub/page.csp"));
    // Logged on again under another name: the browser goes where the studio is now.
    conn.SetActive(false);
    conn.SetServerAddress(QStringLiteral("otherhost"));
    conn.SetActive(true);
    ASSERT_TRUE(conn.Active());
    area->Action(CommandId::Viewinbrowser1)->trigger();
    ASSERT_EQ(shell->Opened.size(), 2);
    EXPECT_EQ(shell->Opened.last(), QUrl("http://otherhost:1972/csp/user/sub/page.csp"));
    conn.SetActive(false);
    conn.SetServerAddress(QStringLiteral("devhost"));
    conn.SetActive(true);

    // The application is never deleted; a folder with a file is refused before any question.
    Select("/csp/user");
    EXPECT_FALSE(area->Action(CommandId::mmiCSPDelete)->isEnabled());
    area->DeleteSelected();
    Select("/csp/user/full");
    EXPECT_TRUE(area->Action(CommandId::mmiCSPDelete)->isEnabled());
    area->DeleteSelected();
    EXPECT_EQ(shown, QStringList{"Can't delete non-empty folder!"});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(QDir(root + "/csp/user/full").exists());

    Select("/csp/user/empty");
    area->DeleteSelected();
    EXPECT_EQ(questions, QStringList{"Are you sure you want to remove folder \"/csp/user/empty\"?"});
    EXPECT_FALSE(QDir(root + "/csp/user/empty").exists());
    EXPECT_EQ(Node("/csp/user/empty"), nullptr);

    // A URL outside every application, or one that climbs out of it, is not deleted.
    EXPECT_FALSE(area->DeleteCSPItem("/csp/user/../user/full/a.csp", false));
    EXPECT_FALSE(area->DeleteCSPItem("/elsewhere/a.csp", false));
    EXPECT_FALSE(area->DeleteCSPItem("/csp/user", true));
    EXPECT_EQ(Disk("csp/user/full/a.csp"), "<p>");
}

// "Add to project" reaches the open project through the project area's interface, with the
// page's file on the server; without a project, or off the CSP page, it has no work.
TEST_F(CSPArea, AddToProjectGoesToTheOpenProject)
{
    Put("csp/user/sub/page.csp", "<p>");
    area->LoadCSPTree();
    Select("/csp/user/sub/page.csp");
    shell->ShowNavigatorPage(TNavigatorPage::CSP);
    EXPECT_FALSE(area->CanRun(CommandId::mmiAddCSPToProject)) << "no project is open";
    area->AddSelectedToProject();
    EXPECT_TRUE(projects.AddedCSP.isEmpty());

    TTolvanProject project(&conn, "P", true);
    projects.Project = &project;
    shell->ShowNavigatorPage(TNavigatorPage::Classes);
    EXPECT_FALSE(area->CanRun(CommandId::mmiAddCSPToProject)) << "the CSP page is not shown";
    shell->ShowNavigatorPage(TNavigatorPage::CSP);
    ASSERT_TRUE(area->CanRun(CommandId::mmiAddCSPToProject));
    shell->UpdateCommands();
    area->Action(CommandId::mmiAddCSPToProject)->trigger();
    ASSERT_EQ(projects.AddedCSP.size(), 1);
    EXPECT_EQ(projects.AddedCSP.first().first, "/csp/user/sub/page.csp");
    EXPECT_TRUE(QByteArray(projects.AddedCSP.first().second).replace('\\', '/').endsWith("/csp/user/sub/page.csp"))
        << projects.AddedCSP.first().second.toStdString();
    // A page opened by another area comes up on the CSP page, the tree read first.
    area->SetTreeLoaded();
    static_cast<TCSPService &>(*area).OpenCSP("/csp/user/sub/page.csp");
    EXPECT_EQ(Captions(), QStringList{"/csp/user/sub/page.csp"});
    EXPECT_EQ(shell->CurrentPage(), TNavigatorPage::CSP);
}

// The page's life: new from the skeleton, saved with the compile output in Messages, reopened,
// copied, deleted from the tree (its tab goes with it).
TEST_F(CSPArea, NewSaveReopenCopyAndDeleteAPage)
{
    Tabs().NewCSP();
    ASSERT_EQ(Captions(), QStringList{"Noname1 *"});
    EXPECT_EQ(Tabs().ActiveEditor()->text().toLatin1().replace('\n', "\r\n"),
              QByteArray(TCSPTabs::Skeleton).replace("\r\n", "\r\n"));
    Tabs().ActiveEditor()->append(QStringLiteral("\n#($h)#"));

    // Cancelled in the dialog: nothing written, still untitled and modified.
    EXPECT_FALSE(Tabs().SaveActive());
    EXPECT_EQ(Captions(), QStringList{"Noname1 *"});

    saveAs = "/csp/user/a.csp";
    ASSERT_TRUE(Tabs().SaveActive());
    EXPECT_EQ(Captions(), QStringList{"/csp/user/a.csp"});
    const QByteArray expected = QByteArray(TCSPTabs::Skeleton) + "\r\n#($h)#";
    EXPECT_EQ(Disk("csp/user/a.csp"), expected);
    EXPECT_EQ(compiles, QList<QByteArray>{"d $System.CSP.LoadPage(\"/csp/user/a.csp\",\"ck\")"});
    EXPECT_TRUE(messages.filter("Compilation finished successfully").size() == 1) << messages.join('\n').toStdString();
    EXPECT_FALSE(Tabs().ActiveEditor()->isModified());

    // Reopened after closing: the text as saved.
    ASSERT_TRUE(Tabs().CloseActive());
    EXPECT_TRUE(Captions().isEmpty());
    Tabs().OpenCSP("/csp/user/a.csp");
    ASSERT_EQ(Captions(), QStringList{"/csp/user/a.csp"});
    EXPECT_EQ(Tabs().ActiveEditor()->text().toLatin1().replace('\n', "\r\n"), expected);

    // Opening it again reloads without a question while it is clean.
    Put("csp/user/a.csp", "<p>changed elsewhere</p>");
    Tabs().OpenCSP("/csp/user/a.csp");
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Tabs().ActiveEditor()->text(), QStringLiteral("<p>changed elsewhere</p>"));

    ASSERT_TRUE(Tabs().CopyCSP("/csp/user/a.csp", "/csp/user/b.csp"));
    EXPECT_EQ(Disk("csp/user/b.csp"), "<p>changed elsewhere</p>");

    area->LoadCSPTree();
    Select("/csp/user/a.csp");
    area->DeleteSelected();
    EXPECT_EQ(questions, QStringList{"Are you sure you want to remove CSP \"/csp/user/a.csp\"?"});
    EXPECT_EQ(Disk("csp/user/a.csp"), "<missing>");
    EXPECT_TRUE(Captions().isEmpty()) << "the deleted page's tab is closed";
    EXPECT_EQ(area->Pages(), QList<QByteArray>{"/csp/user/b.csp"});
}

TEST_F(CSPArea, CopyFromAMissingPageFailsAndWritesNothing)
{
    Put("csp/user/target.csp", "keep");
    EXPECT_FALSE(Tabs().CopyCSP("/csp/user/missing.csp", "/csp/user/target.csp"));
    EXPECT_FALSE(Tabs().CopyCSP("/csp/user/missing.csp", "/csp/user/new.csp"));
    EXPECT_EQ(Disk("csp/user/target.csp"), "keep");
    EXPECT_EQ(Disk("csp/user/new.csp"), "<missing>");
    EXPECT_EQ(shown.size(), 2);
}

// A save the server refuses keeps the tab modified with its text, runs no compile, says why; at
// exit it stops the exit.
TEST_F(CSPArea, AFailingSaveKeepsTheTabModified)
{
    QDir().mkpath(root + "/csp/user/folder.csp"); // a folder where the page's file would go
    const struct
    {
        QByteArray url;
    } cases[] = {{"/csp/user/folder.csp"}, {"/nowhere/page.csp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.constData());
        shown.clear();
        Tabs().NewCSP();
        saveAs = c.url;
        EXPECT_FALSE(Tabs().SaveActive());
        EXPECT_TRUE(Captions().last().endsWith(" *"));
        EXPECT_TRUE(Tabs().ActiveEditor()->isModified());
        EXPECT_EQ(shown.size(), 1) << "the failure is reported once";
    }
    EXPECT_TRUE(compiles.isEmpty());

    answers = {TAnswer::Yes};
    EXPECT_FALSE(Tabs().SaveModified()) << "a failed save at exit keeps the studio open";
    EXPECT_EQ(Captions(), (QStringList{"Noname1 *", "Noname2 *"}));
}

// Untitled captions are never reused while in use, and opening one does not replace its text.
TEST_F(CSPArea, UntitledCaptionsKeepTheirText)
{
    Tabs().NewCSP();
    Tabs().NewCSP();
    ASSERT_EQ(Captions(), (QStringList{"Noname1 *", "Noname2 *"}));
    tabs->setCurrentIndex(0);
    Tabs().ActiveEditor()->setText(QStringLiteral("mine"));
    Tabs().OpenCSP("Noname1");
    EXPECT_EQ(Tabs().ActiveEditor()->text(), QStringLiteral("mine"));
    EXPECT_TRUE(questions.isEmpty());

    answers = {TAnswer::No};
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(Tabs().CloseActive());
    Tabs().NewCSP();
    Tabs().NewCSP();
    EXPECT_EQ(Captions(), (QStringList{"Noname1 *", "Noname2 *", "Noname3 *"}));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(Tabs().ActiveEditor()->text(), QStringLiteral("mine"));
}

// The server dialog in CSP mode: applications, then a folder opened by a double click (folders
// first), a name saved into the folder shown, Up back to the applications; CSR pages are listed
// through the application queries.
TEST_F(CSPArea, TheSaveDialogBrowsesCSPFoldersAndListsCSRPages)
{
    Put("csp/user/a.csp", "<p>");
    Put("csp/user/b.csr", "x");
    Put("csp/user/sub/page.csp", "<p>");
    QList<QByteArray> chosen;
    TCacheDialogForm form(conn, true, chosen);
    form.Prepare(QStringLiteral("Save CSP"), false, QStringLiteral("&Save"), QString::fromLatin1(TCSPTabs::SaveFilter),
                 1, false, nullptr);
    auto captions = [&form] {
        QStringList out;
        for (int i = 0; i < form.Items()->topLevelItemCount(); ++i)
            out << form.Items()->topLevelItem(i)->text(0) + '|' + form.Items()->topLevelItem(i)->text(1);
        return out;
    };
    EXPECT_EQ(captions(), QStringList{"/csp/user|CSP Application"});
    form.Items()->topLevelItem(0)->setSelected(true);
    form.ItemsDoubleClick();
    EXPECT_EQ(captions(), (QStringList{"sub|CSP Directory", "a.csp|Server Page", "b.csr|Server Page"}));
    EXPECT_EQ(form.CurrentFolder(), "/csp/user");
    EXPECT_TRUE(form.NewCSPFolderButton()->isEnabled());

    form.Items()->clearSelection();
    form.FileNameBox()->setEditText(QStringLiteral("new.csp"));
    ASSERT_TRUE(form.OKClick());
    EXPECT_EQ(chosen, QList<QByteArray>{"/csp/user/new.csp"});

    form.UpLevelClick();
    EXPECT_EQ(captions(), QStringList{"/csp/user|CSP Application"});
    EXPECT_EQ(form.FolderLocation()->count(), 1);

    form.FileTypes()->setCurrentIndex(1);
    EXPECT_EQ(captions(), QStringList{"/csp/user/b.csr|CSR File"});
}

// Ctrl+J on a page's tab offers the ObjectScript templates (a page mixes HTML and ObjectScript);
// the completion list of routines stays off there.
TEST_F(CSPArea, CtrlJOffersTheObjectScriptTemplates)
{
    TCodeInsightAdaptor store{QStringLiteral("unused")};
    TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "for", "loop", "for i=1:1:|n {\n}");
    TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "foreach", "each", "x");
    TCodeInsightAdaptor::AddTemplate(store.CSPTemplates, "cspif", "page", "<csp:if>");
    CodeInsightServices().Templates = &store;
    shell->Widget().show();
    Tabs().NewCSP();
    TCodeEditor *editor = Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    TEditorInsight *insight = TEditorInsight::Of(editor);
    ASSERT_NE(insight, nullptr) << "the page's editor has code templates";
    editor->SetLines({QStringLiteral("<p>fo")});
    editor->SetCaret(1, 6);
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(insight->PopupShown());
    EXPECT_EQ(insight->Popup()->Items(), (QStringList{"for=loop", "foreach=each"}));
    insight->HidePopups();
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(insight->PopupShown()) << "no completion list on a page";
    CodeInsightServices() = TCodeInsightServices();
}

// A server that stops answering while a page loads: the load ends with the time-out's message,
// a new page opens no tab and a page already open keeps its text, clean, so that nothing short
// can be saved over the server's file.
TEST_F(CSPArea, AStoppedServerOpensNothingPartial)
{
    Put("csp/user/a.csp", "<p>first</p>");
    Put("csp/user/b.csp", "<p>second</p>");
    Tabs().OpenCSP("/csp/user/a.csp");
    ASSERT_EQ(Captions(), QStringList{"/csp/user/a.csp"});
    Put("csp/user/a.csp", "<p>changed elsewhere</p>");

    conn.SetTimeOutMilliseconds(500);
    server.signal(SIGSTOP);
    const struct
    {
        const char *name;
        QByteArray url;
    } cases[] = {{"reloading an open page", "/csp/user/a.csp"}, {"opening another page", "/csp/user/b.csp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Tabs().OpenCSP(c.url);
            ADD_FAILURE() << "the load did not fail";
        } catch (const ETolvanException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Server does not response."));
        }
        EXPECT_EQ(Captions(), QStringList{"/csp/user/a.csp"});
        EXPECT_EQ(Tabs().ActiveEditor()->text(), QStringLiteral("<p>first</p>"));
        EXPECT_FALSE(Tabs().ActiveEditor()->isModified());
    }
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    server.signal(SIGCONT);
    EXPECT_EQ(Disk("csp/user/a.csp"), "<p>changed elsewhere</p>");
}
