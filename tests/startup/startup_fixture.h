#pragma once

#include "platform/gui/messageboxes.h"
#include "startup/connectiondialog.h"
#include "support/fakelistener.h"
#include "support/scopedenvdir.h"
#include "support/wirescript.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace startuptest {

// What the user types on the dialog's User connect page.
struct TTyped
{
    QString Address;
    QString Host;
    QString Port;
    QString Namespace;
    QString TimeOut;
    QString Login = QStringLiteral("tester");
    QString Password = QStringLiteral("pw-never-stored");
};

// Fills the User connect page and presses Connect, as a user would.
inline int ConnectTyped(TConForm &form, const TTyped &typed)
{
    form.LoadAliases();
    form.PageControl()->setCurrentWidget(form.UserConnectPage());
    const QString values[5] = {typed.Address, typed.Host, typed.Port, typed.Namespace, typed.TimeOut};
    for (int i = 0; i < 5; ++i)
        form.UserEdit(i)->setText(values[i]);
    form.LoginEdit()->setText(typed.Login);
    form.PasswordEdit()->setText(typed.Password);
    form.ConnectClick();
    return form.result();
}

inline TTyped Loopback(quint16 port, const QString &nameSpace = QStringLiteral("USER"))
{
    TTyped typed;
    typed.Address = QStringLiteral("127.0.0.1");
    typed.Port = QString::number(port);
    typed.Namespace = nameSpace;
    return typed;
}

// The logon list the studio sends for a typed connection.
inline QByteArray LogonList(const TTyped &typed)
{
    return testsupport::WireList({typed.Login.toUtf8(), typed.Password.toUtf8(), "Developer"});
}

// A loopback port that nothing listens on.
inline quint16 ClosedPort()
{
    quint16 port = 0;
    const int fd = testsupport::ListenOnLoopback(&port);
    ::close(fd);
    return port;
}

// What the main window asks while it is created: the server version (once for the logon) and
// whether the project support class exists.
inline QList<testsupport::Step> MainWindowScript()
{
    using namespace testsupport;
    const auto answer = [](const QByteArray &request, const QByteArray &value) {
        return QList<Step>{expect(WireRequest("r", {request})), send(GoOn(value) + B("<OK>\0"))};
    };
    const QByteArray ask = "$$GetVersion^%apiOBJ()", version = "Server for Linux 5.2.1 (Build 1)";
    return answer(ask, version) + answer("##class(%Library.CompiledClass).%ExistsId(\"%Library.TLProject\")", "1");
}

// A settings file and a crash report folder of the test's own; every message box is recorded
// and answered with `answer` instead of being shown.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        ASSERT_TRUE(state.isValid());
        SetMessageBoxResponder([this](QMessageBox &box) {
            messages << box.text();
            return int(answer);
        });
    }
    void TearDown() override { SetMessageBoxResponder({}); }

    testsupport::ScopedEnvDir config{"XDG_CONFIG_HOME"};
    testsupport::ScopedEnvDir state{"XDG_STATE_HOME"};
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

} // namespace startuptest

// Readable QStrings in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
