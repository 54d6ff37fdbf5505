#pragma once

// A development server session shared by a suite, and the sample project of the end-to-end
// tests: classes in nested folders, AUTO lines, two string tables with Cyrillic texts and
// quotes, an include, MAC, INT and BAS routines, globals, CSP pages, two images and an icon.

#include "connection/mconnect.h"
#include "platform/codepage.h"
#include "projects/tolvanproject.h"
#include "support/devserver.h"
#include "support/wireclient.h"

#include <gtest/gtest.h>

#include <memory>

namespace projecttest {

// Server text (the 8-bit code page) of a UTF-8 literal.
inline QByteArray S(const char *utf8) { return FromUnicode(QString::fromUtf8(utf8)); }

class Session
{
public:
    bool Start(QString &error)
    {
        if (!testsupport::DevServer::available()) {
            error = "kestrin-devserver is not built at " + testsupport::DevServer::binaryPath();
            return false;
        }
        // KESTRIN_TEST_WIRELOG names a file for the server's wire log, to see what a test sent.
        // SECOND: a namespace with the system classes only, to import a project into.
        QStringList arguments = {"--namespace", "SECOND"};
        if (qEnvironmentVariableIsSet("KESTRIN_TEST_WIRELOG"))
            arguments << "--log" << qEnvironmentVariable("KESTRIN_TEST_WIRELOG");
        if (!Server.start({}, arguments)) {
            error = Server.error();
            return false;
        }
        Connection = Connect(Server.port());
        return Connection->Active();
    }
    std::unique_ptr<TMConnect> Connect(quint16 port, const QByteArray &nameSpace = "USER")
    {
        auto c = std::make_unique<TMConnect>();
        testsupport::PointAt(*c, port, nameSpace);
        c->SetTimeOutMilliseconds(60000);
        c->SetActive(true);
        return c;
    }
    void Stop()
    {
        if (Connection && Connection->Active())
            Connection->SetActive(false);
        Connection.reset();
        Server.stop();
    }

    testsupport::DevServer Server;
    std::unique_ptr<TMConnect> Connection;
};

// A suite whose tests share one development server.
class ServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Shared = new Session;
        if (!Shared->Start(StartError)) {
            delete Shared;
            Shared = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (Shared)
            Shared->Stop();
        delete Shared;
        Shared = nullptr;
    }
    void SetUp() override
    {
        if (!Shared)
            GTEST_SKIP() << "development server did not start: " << StartError.toStdString();
    }
    TMConnect &Conn() { return *Shared->Connection; }
    std::unique_ptr<TTolvanProject> NewProject(const QByteArray &name, bool hasProjectClass = true)
    {
        return std::make_unique<TTolvanProject>(&Conn(), name, hasProjectClass);
    }

    static inline Session *Shared = nullptr;
    static inline QString StartError;
};

// A suite that puts on the server what the pick lists offer, each name holding "PL": MAC and INT
// routines (one held as both, one '%' name, a Basic one and a stale ^rINT one), two stored projects
// (one '%' name, one with a description) and a global.
class PickListServerTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *line : {
                 "Set ^rMAC(\"PLBoth\",0)=1,^rMAC(\"PLBoth\",0,1)=\" q\"",
                 "Set ^rMAC(\"%PLSys\",0)=1",
                 "Set ^ROUTINE(\"PLBoth\",0)=1,^ROUTINE(\"PLBoth\",0,1)=\" q\"",
                 "Set ^ROUTINE(\"PLIntOnly\",0)=1",
                 "Set ^ROUTINE(\"PLBasic\",0)=1,^ROUTINE(\"PLBasic\",\"LANG\")=9",
                 "Set ^rINT(\"PLStale\",0)=1",
                 "Set ^TLProject(\"PLShop\",\"Description\")=\"Orders and Invoices\"",
                 "Set ^TLProject(\"%PLHidden\",\"Description\")=\"\"",
                 "Set ^PLGlobal(1)=1",
             })
            Conn().Execute(line);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        for (const char *line : {"Kill ^rMAC(\"PLBoth\"),^rMAC(\"%PLSys\")",
                                 "Kill ^ROUTINE(\"PLBoth\"),^ROUTINE(\"PLIntOnly\"),^ROUTINE(\"PLBasic\")",
                                 "Kill ^rINT(\"PLStale\"),^TLProject(\"PLShop\"),^TLProject(\"%PLHidden\")",
                                 "Kill ^PLGlobal"})
            Conn().Execute(line);
    }
};

// Bytes standing for picture files: every byte value, quotes and line breaks among them.
inline QByteArray PictureBytes(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed) % 256);
    if (size > 4)
        data.replace(0, 4, "\"\r\n\"");
    return data;
}

// The project of the round-trip tests, given in an order the server's subscripts do not keep.
inline void FillSample(TTolvanProject &p)
{
    p.AppTitle = S("Демо \"проект\"");
    p.Description = S("Описание\r\nвторая строка");
    p.HelpFile = "help.chm";
    p.MainIcon = "main.ico";
    p.MainLocale = "ru";
    p.AppLogo = "logo.bmp";
    p.AppLogoTime = 3000;
    p.RunSingleCopy = true;
    p.PrePostRoutine = "PrePost.MAC";
    p.HookRoutine = "Hook.MAC";
    p.MainForm = "Demo.Main";
    p.AUTO = {"Demo.Main=MainForm", "Demo.Aux=AuxForm"};
    p.AddClass("Demo.Zeta")->Folder = "Forms\\Inner";
    p.AddClass("Demo.Main")->Folder = "Forms";
    p.AddClass("Demo.Alpha")->Folder = "";
    TStringTableItem *ru = p.StringTables.Add();
    ru->Locale = "ru";
    ru->Strings = {S("b=Привет, \"мир\""), S("a\"q=Текст с \"кавычками\"")};
    TStringTableItem *en = p.StringTables.Add();
    en->Locale = "en";
    en->Strings = {"hello=Hello", "bye=Good \"bye\""};
    p.AddInclude("Defs.INC");
    p.AddRoutine("Zed.MAC");
    p.AddRoutine("Calc.INT");
    p.AddRoutine("Basic.BAS");
    p.AddGlobal("ZData");
    p.AddGlobal("AData");
    TCSPItem *page = p.AddCSP("/csp/user/b.csp");
    page->Path = "C:\\csp\\user\\b.csp";
    p.AddCSP("/csp/user/a.csp"); // empty stored path: filled at load
    p.AddImage("logo.bmp")->SetData(PictureBytes(40000, 1));
    p.AddImage("back.bmp")->SetData(PictureBytes(300, 2));
    p.AddIcon("main.ico")->SetData(PictureBytes(766, 3));
}

// Everything Open fills, as text, in order.
inline QByteArray Snapshot(const TTolvanProject &p)
{
    QByteArray out = p.AppTitle + '|' + p.Description + '|' + p.HelpFile + '|' + p.MainIcon + '|' + p.MainLocale + '|'
        + p.AppLogo + '|' + QByteArray::number(p.AppLogoTime) + '|' + (p.RunSingleCopy ? "1" : "0") + '|'
        + p.PrePostRoutine + '|' + p.HookRoutine + '|' + p.MainForm + "|AUTO:" + p.AUTO.join(',');
    for (const auto &c : p.Classes)
        out += "|C:" + c->Name + '=' + c->Folder;
    for (const auto &t : p.StringTables)
        out += "|T:" + t->Locale + '=' + t->Strings.join(',');
    for (const TRoutineItems *items : {&p.Includes, &p.Routines})
        for (const auto &r : *items)
            out += "|R:" + r->Name;
    for (const auto &g : p.Globals)
        out += "|G:" + g->Name;
    for (const auto &c : p.CSP)
        out += "|W:" + c->Name + '=' + c->Path;
    for (const TImageItems *items : {&p.Images, &p.Icons})
        for (const auto &i : *items)
            out += "|P:" + i->Name + '=' + i->Data().toHex();
    return out;
}

// The first part of a snapshot that differs from the other's, for the failure message.
inline QByteArray Difference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> x = a.split('|'), y = b.split('|');
    for (int i = 0; i < std::max(x.size(), y.size()); ++i)
        if (x.value(i) != y.value(i))
            return x.value(i).left(60).toHex() + " vs " + y.value(i).left(60).toHex();
    return {};
}

} // namespace projecttest
