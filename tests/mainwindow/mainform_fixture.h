#pragma once

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/view/classpagesarea.h"
#include "mainwindow/mainform.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandids.h"
#include "platform/gui/messageboxes.h"
#include "startup/guinotifier.h"
#include "support/devserver.h"
#include "support/fakelistener.h"
#include "support/modalscript.h"
#include "support/scopedenvdir.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include "mainwindow/outputwindow.h"
#include "platform/gui/helpviewer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mainformtest {

using namespace testsupport;

// The window's parts, found as an automation tool finds them: by object name.
inline QTabWidget *Navigator(const TMainForm &form)
{
    return form.findChild<QTabWidget *>(QStringLiteral("pcClasses"));
}
inline QToolBar *MainToolbar(const TMainForm &form) { return form.findChild<QToolBar *>(QStringLiteral("tlbMain")); }
inline QToolBar *PaletteToolbar(const TMainForm &form)
{
    return form.findChild<QToolBar *>(QStringLiteral("tlbPallete"));
}
inline QToolBar *NavigationToolbar(const TMainForm &form)
{
    return form.findChild<QToolBar *>(QStringLiteral("tlbNavigation"));
}
inline QTimer *FirstRunTimer(const TMainForm &form)
{
    return form.findChild<QTimer *>(QStringLiteral("TimerFirstRun"));
}
inline QTimer *KeepAliveTimer(const TMainForm &form)
{
    return form.findChild<QTimer *>(QStringLiteral("ConnectTimer"));
}
// The help window, once Help has opened it.
inline THelpViewer *HelpViewer(const TMainForm &form) { return form.findChild<THelpViewer *>(); }

inline const QByteArray kVersionAsk = "$$GetVersion^%apiOBJ()";
inline const QByteArray kProjectClassAsk = "##class(%Library.CompiledClass).%ExistsId(\"%Library.TLProject\")";

inline QList<Step> Answer(const QByteArray &request, const QByteArray &value) { return ValueStep(request, value); }

// What creating the main window asks: the server version and whether the project support class
// exists.
inline QList<Step> CreationScript(const QByteArray &exists = "1")
{
    return Answer(kVersionAsk, "Server for Linux 5.2.1 (Build 1)") + Answer(kProjectClassAsk, exists);
}

// What showing it asks while the CSP root setting is filled: nothing, the server's version was
// asked once for this logon while the window was created.
inline QList<Step> ShowingScript() { return {}; }

// What loading the class list asks, for a namespace that answers no class names.
inline QList<Step> ClassListScript()
{
    const QByteArray list =
        "s stream=##class(%GlobalCharacterStream).%New()   d stream.Clear()  s res=##class(%ResultSet).%New("
        "\"%Dictionary.ClassDefinition:Summary\")  d res.Execute()  f {  q:'res.Next()   d stream.WriteLine("
        "res.GetData(1))   }  d stream.Rewind()  k TempStream";
    return QList<Step>{expect(WireRequest("x", {list})), send(B("<OK>\0"))} + Answer("stream.Read(.TempStream)", "")
        + Answer("TempStream", "-1")
        + QList<Step>{expect(WireRequest("x", {" s stream=\"\"  k stream"})), send(B("<OK>\0"))};
}

// What loading the globals list asks when the Globals page is first shown, for a namespace
// without globals.
inline QList<Step> GlobalListScript(const QByteArray &nameSpace = "USER")
{
    const auto done = [](const char *kind, const QByteArray &text) {
        return QList<Step>{expect(WireRequest(kind, {text})), send(B("<OK>\0"))};
    };
    return done("k", "lvn") + done("x", "D GetDirNSP^%SYS.GD($ZU(5),\"lvn\")") + Answer("$O(lvn(\"\"))", "")
        + done("k", "lvn") + done("x", "D GetDir^%GD(\"%SYS\",\"lvn\")") + Answer("$O(lvn(\"\"))", "")
        + done("k", "lvn") + done("x", "zn \"" + nameSpace + '"');
}

// A settings file of the test's own; every message box is recorded and answered with `answer`.
class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        SetMessageBoxResponder([this](QMessageBox &box) {
            messages << box.text();
            return int(answer);
        });
        vr.Load();
    }
    void TearDown() override { SetMessageBoxResponder({}); }

    void ExpectScriptKept(FakeListener &listener)
    {
        ASSERT_TRUE(listener.wait()) << escaped(listener.received()).constData();
        EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
    }

    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    TVRegistry vr;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// A main window's fixture with a development server and a connection logged on to it; skips
// when the server is not built.
class MainFormWithServer : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        connection.SetNotifier(&boxes);
        KESTRIN_START_DEVSERVER(server);
        PointAt(connection, server.port());
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
    }
    void TearDown() override
    {
        connection.SetActive(false);
        MainFormTest::TearDown();
    }

    // The desktop's notifier as start-up gives it to the data module's connection: what core code
    // and the areas say and ask appears in message boxes, which the fixture records and answers.
    TGuiNotifier boxes; // outlives the connection
    testsupport::DevServer server;
    TMConnect connection;
};

// Brings a navigator page to the front as its tab does.
inline void ShowPage(TMainForm &form, const char *tab)
{
    QWidget *page = Navigator(form)->findChild<QWidget *>(QString::fromLatin1(tab));
    const int index = Navigator(form)->indexOf(page);
    Navigator(form)->setTabVisible(index, true);
    Navigator(form)->setCurrentIndex(index);
    // A page already in front changes nothing: the commands are brought up to date anyway.
    form.UpdateViewMenus();
}

// Ctrl+S in the window, active again as after a dialog closes.
inline void SaveByKeys(TMainForm &form)
{
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
}

// Types text on a code editor's last line as a user does.
inline void TypeInto(TCodeEditor *editor, const QString &text)
{
    editor->setFocus();
    editor->SetCaret(editor->lines(), 1);
    QTest::keyClicks(editor, text);
}

// Writes a CSP page of the USER application into the server's file root.
inline void WriteCSPPage(const testsupport::DevServer &server, const QString &name, const QByteArray &text)
{
    const QString pages = server.dataDir() + "/files/csp/user";
    ASSERT_TRUE(QDir().mkpath(pages));
    QFile page(pages + '/' + name);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(text);
}

// Terminal output reaches the Messages list line by line, as the data module passes it on.
inline void PassTerminalOutput(TMConnect &connection, TMainForm &form)
{
    connection.OnTerminalOutput = [&form](const QByteArray &text) {
        QStringList lines;
        for (const QByteArray &line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QString::fromLatin1(line.trimmed());
        form.Output()->AddMessages(lines);
    };
}

// The class as the server stores it, loaded anew; null when it cannot be loaded.
inline std::unique_ptr<TCacheClass> StoredClass(TMConnect &connection, const QByteArray &name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->SetName(name);
    return TClassStore(connection).Load(*cls, false) ? std::move(cls) : nullptr;
}

// Lists the classes as the first run does and selects the class of that caption; null when it
// is not there or the selection was refused.
inline TClassNode *ListAndSelectClass(TMainForm &form, const QByteArray &caption)
{
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    TClassNode *node = form.Explorer().Tree().FindCaption(caption);
    return node && form.Explorer().Select(node) ? node : nullptr;
}

// The window shown and active, the classes listed, the class of that caption chosen on the
// Classes page; null when it is not there.
inline TClassNode *OpenClassInWindow(TMainForm &form, const QByteArray &caption)
{
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    TClassNode *node = ListAndSelectClass(form, caption);
    ShowPage(form, "tsClasses");
    return node;
}

// The member of that kind and name below a class node's groups; null when it is not there.
inline TClassNode *MemberNode(TClassNode *classNode, TClassNodeKind kind, const QByteArray &name)
{
    for (int i = 0; classNode && i < classNode->ChildCount(); ++i)
        for (int j = 0; j < classNode->Child(i)->ChildCount(); ++j)
            if (TClassNode *n = classNode->Child(i)->Child(j); n->Data.Kind == kind && n->Text == name)
                return n;
    return nullptr;
}

// Opens the class in the window and selects its member of that kind and name: the member's node,
// or null when the class or the member is not there or the selection was refused.
inline TClassNode *OpenMemberInWindow(TMainForm &form, const QByteArray &className, TClassNodeKind kind,
                                      const QByteArray &name)
{
    TClassNode *member = MemberNode(OpenClassInWindow(form, className), kind, name);
    return member && form.Explorer().Select(member) ? member : nullptr;
}

// Runs an Edit menu item as the user does: the menu opened first (Cut, Copy and Paste follow the
// focused control and its selection), then the item chosen.
inline void RunEditMenuItem(TMainForm &form, TCommandId name)
{
    if (auto *menu = form.findChild<QMenu *>(QStringLiteral("Edit1")))
        emit menu->aboutToShow();
    form.Command(name)->trigger();
}

// Runs act on the modal window the next trigger opens; false when none opened.
inline bool OnNextModal(const std::function<void(QWidget *)> &act, QAction *trigger)
{
    TModalScript script({act});
    trigger->trigger();
    return script.Done();
}

// The window with the desktop's side of OpenUrl recorded: the addresses it would have opened.
class UrlRecordingForm : public TMainForm
{
public:
    UrlRecordingForm(TMConnect &connection, TVRegistry &settings) : TMainForm(connection, settings) {}
    void OpenUrl(const QUrl &url) override { Opened << url.toString(QUrl::FullyEncoded); }
    QStringList Opened;
};

} // namespace mainformtest
