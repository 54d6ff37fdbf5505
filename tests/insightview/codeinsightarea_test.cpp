// The code insight area as the window sets it up, on a shell of its own against the development
// server: the completion of a server class's members in a routine editor and in the class
// method editor (the class shown and the method selected come from the class pages, stood in for
// by a class tree over the shell's workspace), opened by the keys a user types, and the template
// store that cannot be read told to the user.

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/insight/view/codeinsightarea.h"
#include "editors/insight/view/completionpopup.h"
#include "editors/insight/view/editorinsight.h"
#include "editors/lexers/objectscriptlexer.h"
#include "platform/gui/codeeditor.h"

#include "support/classesondevserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class CodeInsightArea : public ClassesOnDevServer
{
protected:
    void TearDown() override
    {
        editor.reset();
        area.reset();
        ClassesOnDevServer::TearDown();
    }
    void Build() { area = std::make_unique<TCodeInsightArea>(*shell, *pages, *pages, *pages, [] { return 0; }); }
    // A code editor of that kind on an editor page of the shell's window, with the focus.
    void OpenEditor(TEditorInsight::TKind kind, const QString &pageName)
    {
        auto *page = new QWidget;
        page->setObjectName(pageName);
        shell->EditorPages()->addTab(page, pageName);
        shell->EditorPages()->setCurrentWidget(page);
        editor = std::make_unique<TCodeEditor>(page);
        editor->setLexer(new TObjectScriptLexer(editor.get()));
        insight = TEditorInsight::Install(editor.get(), kind);
        shell->Widget().resize(800, 600);
        shell->Widget().show();
        QApplication::setActiveWindow(&shell->Widget());
        editor->setFocus();
    }
    // Sets the text with the caret at the "|" of the last line.
    void Type(QStringList lines)
    {
        const int column = int(lines.last().indexOf(u'|'));
        lines.last().remove(column, 1);
        editor->SetLines(lines);
        editor->SetCaret(int(lines.size()), column + 1);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(editor.get(), &press);
        QTest::qWait(20);
    }
    QStringList Listed() { return insight->PopupShown() ? insight->Popup()->Items() : QStringList(); }

    ScopedEnvDir data{"XDG_DATA_HOME"};
    std::unique_ptr<TCodeInsightArea> area;
    std::unique_ptr<TCodeEditor> editor;
    TEditorInsight *insight = nullptr;
};

} // namespace

TEST_F(CodeInsightArea, ARoutineEditorListsTheMembersOfAServerClass)
{
    Build();
    OpenEditor(TEditorInsight::RoutineEditor, QStringLiteral("tsRoutinesView"));
    // The class is read from the server as the list is asked for.
    ASSERT_FALSE(shell->Workspace().FindLoadedClass("Demo.Person")->Loaded);
    Type({" s p=##class(Demo.Person).%New()", " w p|"});
    Key(Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    const QStringList items = Listed();
    EXPECT_TRUE(items.contains(QStringLiteral("Name=property : %String"))) << items.join('\n').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Greet=function (greeting:%String=\"Hello\"):%String")))
        << items.join('\n').toStdString();
    // Inherited from %Persistent on the server.
    EXPECT_TRUE(items.contains(QStringLiteral("%OpenId=function (id:%String,concurrency:%Integer=-1,&sc:%Library.Status):%Library.Persistent")))
        << items.join('\n').toStdString();
    // A class the studio does not list opens no list.
    insight->HidePopups();
    Type({" s q=##class(No.Such).%New()", " w q|"});
    Key(Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_FALSE(insight->PopupShown());
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(CodeInsightArea, TheClassMethodEditorKnowsTheClassShownAndTheSelectedMethod)
{
    Build();
    TClassTree &tree = pages->ClassTree().Tree();
    TClassNode *person = tree.FindCaption("Demo.Person");
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(pages->SelectNode(person));
    TClassNode *greet = tree.FindClassTreeNode(ckMethod, "Demo.Person", nullptr, "Greet");
    ASSERT_NE(greet, nullptr);
    ASSERT_TRUE(pages->SelectNode(greet));
    pages->Selected = "Demo.Person";
    OpenEditor(TEditorInsight::ClassMethodEditor, QStringLiteral("tsMethodCode"));
    ASSERT_TRUE(shell->EditorPage(QStringLiteral("tsMethodCode"))->isVisible());

    // %this is the class the pages show.
    Type({" w %this|"});
    Key(Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_TRUE(Listed().contains(QStringLiteral("DOB=property : %Date"))) << Listed().join('\n').toStdString();
    // The selected method's arguments are the editor's variables.
    insight->HidePopups();
    Type({" w gre|"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(Listed().filter(QStringLiteral("greeting")).size() == 1) << Listed().join('\n').toStdString();
}

TEST_F(CodeInsightArea, TemplatesThatCannotBeReadAreToldOnceTheWindowIsUp)
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(QDir().mkpath(dataDir));
    QFile broken(QDir(dataDir).filePath(QStringLiteral("studio.dci")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<not a template store");
    broken.close();

    Build();
    shell->Widget().show();
    for (int i = 0; i < 20 && notes.messages.isEmpty(); ++i)
        QTest::qWait(20);
    ASSERT_EQ(notes.messages.size(), 1);
    EXPECT_TRUE(notes.messages.first().startsWith(QStringLiteral("The code templates could not be read: ")))
        << notes.messages.first().toStdString();
    // The editors work on without templates.
    OpenEditor(TEditorInsight::RoutineEditor, QStringLiteral("tsRoutinesView"));
    Type({" w $zd|"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(insight->PopupShown());
}
