// Code insight inside the main window: the template store at start-up, and the completion list of
// a new routine editor reading a class from the development server.
#include "mainform_fixture.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/insight/view/editorinsight.h"
#include "editors/lexers/basiclexer.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "platform/gui/codeeditor.h"
#include "support/recordingnotifier.h"
#include "support/scopedenvdir.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace mainformtest;

namespace {

using MainFormInsightTest = MainFormWithServer;

} // namespace

TEST_F(MainFormInsightTest, AMalformedTemplateStoreIsReportedAndTheWindowOpens)
{
    // Must come before the path is asked for: on Linux, writableLocation derives AppDataLocation
    // from this variable.
    testsupport::ScopedEnvDir data("XDG_DATA_HOME");
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // writableLocation only names the folder, and QFile::open does not create missing parents.
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(QDir(dir).filePath("studio.dci"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Both elements stay unclosed, so the text is not well-formed XML.
    file.write("<Templates><COS>");
    file.close();

    // Listens before the window is built, so a report made during construction is caught as well
    // as one delivered by processEvents.
    testsupport::RecordingNotifier notes{connection};
    TMainForm form(connection, vr);
    QApplication::processEvents();
    ASSERT_EQ(notes.messages.size(), 1);
    EXPECT_TRUE(notes.messages.first().startsWith("The code templates could not be read: " + file.fileName()))
        << notes.messages.first().toStdString();
    EXPECT_NE(form.findChild<QAction *>(CommandId::miNewRoutine), nullptr);
}

TEST_F(MainFormInsightTest, ANewRoutineCompletesTheMembersOfAServerClass)
{
    testsupport::ScopedEnvDir data("XDG_DATA_HOME");
    TMainForm form(connection, vr);
    // The first-run timer would load this list later; the test does not wait for it.
    form.Explorer().LoadClassList();
    form.findChild<QAction *>(CommandId::miNewRoutine)->trigger();
    TCodeEditor *editor = form.Routines().Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    TEditorInsight *insight = TEditorInsight::Of(editor);
    ASSERT_NE(insight, nullptr);

    editor->SetLines({" s p=##class(Demo.Person).%New()", " w p."});
    editor->SetCaret(2, 6);
    ASSERT_TRUE(insight->ShowCompletion());
    const QStringList items = insight->Popup()->Items();
    EXPECT_TRUE(items.contains("Name=property : %String"));
    EXPECT_TRUE(items.contains("Greet=function (greeting:%String=\"Hello\"):%String"));
    // filter matches substrings, so a size of 1 also rules out a duplicate entry, which contains
    // would let pass.
    EXPECT_EQ(items.filter("%Save=").size(), 1);  // inherited from %Persistent's superclasses
}

TEST_F(MainFormInsightTest, ANewBasicRoutineCompletesBasic)
{
    testsupport::ScopedEnvDir data("XDG_DATA_HOME");
    TMainForm form(connection, vr);
    form.findChild<QAction *>(CommandId::miNewBasicRoutine)->trigger();
    TCodeEditor *editor = form.Routines().Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // qobject_cast gives null for a lexer of another class, so this proves the editor was set up
    // for Basic.
    EXPECT_NE(qobject_cast<TBasicLexer *>(editor->lexer()), nullptr);
    editor->SetLines({"Err."});
    // "Err." has four characters, so column 5 is just after the dot.
    editor->SetCaret(1, 5);
    ASSERT_TRUE(TEditorInsight::Of(editor)->ShowCompletion());
    // The comparison is exact: the trailing space stays even though no type follows, unlike
    // "Name=property : %String" above.
    EXPECT_EQ(TEditorInsight::Of(editor)->Popup()->Items().first(), "Number=property ");
}
