// The studio's stores that span several requests, with the development server killed (SIGKILL)
// as each of their requests starts and inside the request that puts them in place, while a second
// user keeps sending small requests so that long requests run in slices: the server restarted on
// its data reads back the old state or the new one, whole, with no scratch of the store left, a
// store the studio saw succeed is never lost, and the store runs again on the restarted server.

#include "project_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "classmodel/classstore.h"
#include "connection/objectscriptstring.h"
#include "projects/kpftransfer.h"
#include "projects/xmlupload.h"
#include "support/recordingnotifier.h"

#include "devserver/wire_rawclient.h"
#include "support/cutproxy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

using namespace projecttest;
using namespace std::chrono_literals;

namespace {

// SIGKILL; back once the process no longer runs (a zombie until the launcher reaps it).
void KillNow(qint64 pid)
{
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGKILL);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    for (int i = 0; i < 2000; ++i) {
        if (!stat.open(QIODevice::ReadOnly))
            return;
        const QByteArray line = stat.readAll();
        stat.close();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && line.mid(close + 2, 1) == "Z")
            return;
        std::this_thread::sleep_for(1ms);
    }
}

// A second user: small requests back to back on its own connection, connecting again after each
// restart, so that the studio's long requests hand the server on between slices.
class SecondUser
{
public:
    explicit SecondUser(const std::atomic<quint16> &port) : FPort(port), FThread([this] { Run(); }) {}
    ~SecondUser()
    {
        FStop = true;
        FThread.join();
    }
    int Answered() const { return FAnswered; }

private:
    void Run()
    {
        while (!FStop) {
            kestrin_test::RawClient client;
            const quint16 port = FPort;
            if (port == 0 || !client.connectTo(port, "127.0.0.1", 2000) || !client.logOn()) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            while (!FStop && client.evaluate("$d(^TLProject)"))
                ++FAnswered;
        }
    }
    const std::atomic<quint16> &FPort;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAnswered{0};
    std::thread FThread; // last: starts once the rest is there
};

// What a store stopped by a kill may leave, given the state read before it and after a whole one:
// by default the one or the other, whole.
using Acceptable = std::function<bool(const QByteArray &now, const QByteArray &before, const QByteArray &after)>;

// One store to attack: how to put the old state in place, the store itself through a given
// connection, how to read the state back, and a text only the request that puts the store in
// place sends.
struct StoreCase
{
    const char *label;
    std::function<void(TMConnect &)> restoreOld;
    std::function<void(TMConnect &)> store;
    std::function<QByteArray(TMConnect &)> read;
    QByteArray putInPlaceMarker;
    Acceptable acceptable = [](const QByteArray &now, const QByteArray &before, const QByteArray &after) {
        return now == before || now == after;
    };
};

// Between the parts of a read.
const char ItemSeparator = '\x1e';

// Where two reads differ, for the failure message.
QByteArray Around(const QByteArray &a, const QByteArray &b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "at " + QByteArray::number(at) + ": " + a.mid(std::max<qsizetype>(0, at - 20), 60).toHex() + " vs "
        + b.mid(std::max<qsizetype>(0, at - 20), 60).toHex();
}

class StoreKill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_REQUIRE_DEVSERVER();
        Restart();
    }
    void TearDown() override
    {
        Port = 0;
        Server.stop();
    }
    void Restart()
    {
        Port = 0;
        ASSERT_TRUE(Server.start(Data.path(), {"--namespace", "SECOND"})) << Server.error().toStdString();
        Port = Server.port();
    }
    std::unique_ptr<TMConnect> Connect(quint16 port)
    {
        auto c = std::make_unique<TMConnect>();
        testsupport::PointAt(*c, port);
        c->SetTimeOutMilliseconds(20000);
        c->SetActive(true);
        return c;
    }
    QByteArray ReadBack(const StoreCase &c)
    {
        auto connection = Connect(Server.port());
        return c.read(*connection);
    }

    // Kills the server at every request of the store (as it starts, before it reaches the
    // server) and at a few moments inside the request that puts the store in place, restarts it
    // and reads back.
    void EveryKillLeavesTheOldOrTheNewState(const StoreCase &c)
    {
        SCOPED_TRACE(c.label);
        SecondUser second(Port);
        const auto restoreOld = [&] {
            auto connection = Connect(Server.port());
            c.restoreOld(*connection);
        };
        restoreOld();
        const QByteArray before = ReadBack(c);
        // One whole store through the proxy: its requests, and which of them puts it in place.
        int requests = 0;
        QList<int> putInPlace;
        {
            testsupport::CutProxy proxy(Server.port());
            proxy.onRequest([&](int n, const QByteArray &bytes) {
                if (bytes.contains(c.putInPlaceMarker))
                    putInPlace.append(n);
            });
            auto connection = Connect(proxy.port());
            const int start = proxy.requests();
            c.store(*connection);
            requests = proxy.requests() - start;
            for (int &n : putInPlace)
                n -= start;
        }
        const QByteArray after = ReadBack(c);
        ASSERT_NE(before, after);
        ASSERT_GT(requests, 2);
        ASSERT_EQ(putInPlace.size(), 1) << "the marker names one request";

        struct KillPoint
        {
            int request;
            std::chrono::milliseconds delay; // negative: before the request reaches the server
        };
        QList<KillPoint> points;
        for (int n = 1; n <= requests; ++n)
            points.append({n, -1ms});
        for (auto delay : {0ms, 1ms, 2ms, 4ms, 8ms, 16ms})
            points.append({putInPlace.first(), delay});
        int killedInside = 0;
        for (const KillPoint &point : points) {
            SCOPED_TRACE(testing::Message() << "kill at request " << point.request << " after "
                                            << point.delay.count() << " ms");
            restoreOld();
            const QByteArray restored = ReadBack(c);
            ASSERT_TRUE(restored == before) << Around(restored, before).constData();
            const qint64 pid = Server.pid();
            std::thread killer;
            bool stored = false;
            {
                testsupport::CutProxy proxy(Server.port());
                std::atomic<int> start{-1};
                proxy.onRequest([&](int n, const QByteArray &) {
                    if (start < 0 || n - start != point.request)
                        return;
                    if (point.delay < 0ms)
                        KillNow(pid);
                    else
                        killer = std::thread([pid, delay = point.delay] {
                            std::this_thread::sleep_for(delay);
                            KillNow(pid);
                        });
                });
                auto connection = Connect(proxy.port());
                connection->SetTimeOutMilliseconds(5000);
                start = proxy.requests();
                try {
                    c.store(*connection);
                    stored = true;
                } catch (...) {
                    // the server went: what is stored is checked below
                }
            }
            if (killer.joinable())
                killer.join();
            Restart();
            const QByteArray now = ReadBack(c);
            if (point.delay >= 0ms && !stored)
                ++killedInside;
            if (stored)
                EXPECT_EQ(now, after) << "a store that succeeded was lost";
            else
                EXPECT_TRUE(c.acceptable(now, before, after)) << Around(now, before).constData() << " / "
                                                               << Around(now, after).constData() << " / "
                    << Difference(now, before).constData() << " / " << Difference(now, after).constData();
        }
        // After the last kill the store runs whole again (each point above began with the old
        // state stored the same way on the restarted server).
        {
            auto connection = Connect(Server.port());
            c.store(*connection);
        }
        EXPECT_EQ(ReadBack(c), after) << "the store after the kills";
        EXPECT_GT(second.Answered(), 0);
        RecordProperty(std::string(c.label) + "_killed_inside_put_in_place", killedInside);
    }

    QTemporaryDir Data;
    testsupport::DevServer Server;
    std::atomic<quint16> Port{0};
};

const QByteArray ProjectName = "Kill";

// A project of a few hundred items and a picture of many blob blocks, in two versions.
void FillVersion(TTolvanProject &p, int version)
{
    p.AppTitle = "version " + QByteArray::number(version);
    for (int i = 0; i < 300; ++i)
        p.AddClass("Kill.C" + QByteArray::number(version) + "x" + QByteArray::number(i))->Folder = "F";
    p.AddRoutine("Kill" + QByteArray::number(version) + ".MAC");
    p.AddImage("logo.bmp")->SetData(PictureBytes(120000 + version, version));
}

QByteArray OpenProject(TMConnect &connection)
{
    TTolvanProject p(&connection, ProjectName, true);
    if (!p.Open())
        return "<none>";
    return Snapshot(p);
}

TEST_F(StoreKill, AProjectSaveKilledAnywhereLeavesTheOldOrTheNewProject)
{
    EveryKillLeavesTheOldOrTheNewState({
        "project save",
        [](TMConnect &connection) {
            TTolvanProject p(&connection, ProjectName, true);
            FillVersion(p, 1);
            p.Save(true);
        },
        [](TMConnect &connection) {
            TTolvanProject p(&connection, ProjectName, true);
            FillVersion(p, 2);
            p.Save(true);
        },
        OpenProject,
        "ClearBLOB(",
    });
}

// The nodes at and below a global reference: $DATA of the top, then the last character of its
// value and of every value below it in $QUERY order (where the two versions differ).
QByteArray Nodes(TMConnect &connection, const QByteArray &reference)
{
    const QByteArray prefix = reference.endsWith(')') ? reference.chopped(1) + ',' : reference + '(';
    connection.Execute("s zt=\"" + DoubleQuotes(reference) + "\",zp=\"" + DoubleQuotes(prefix)
                       + "\",zr=zt,zo=$d(@zt)_\":\"_$e($g(@zt),$l($g(@zt))) f  s zr=$q(@zr) q:zr=\"\"  q:$e(zr,1,$l(zp))'=zp  s zo=zo_$e(@zr,$l(@zr))");
    return connection.GetValue("zo");
}

// What the jobs of an import keep on the server while it runs: none once it ended, or once the
// server restarted.
QByteArray Scratch(TMConnect &connection)
{
    return connection.GetValue("$d(^mtempTolvanProject)_$d(^mtempKestrinTransfer)_$d(^import)_($o(^BLOB(\"EXIMBLOB\",\"\"))'=\"\")");
}

// The CDL text of a class in one of two versions: its description and the last character of every
// line of its methods say which. Its methods fill several requests of a save.
QByteArray ClassText(const QByteArray &name, int version)
{
    const QByteArray v = QByteArray::number(version);
    QByteArray text = "class " + name + "\r\n{\r\n\tdescription = \"version " + v + "\";\r\n";
    for (int m = 0; m < 24; ++m) {
        text += "\tmethod M" + QByteArray::number(m) + "()\r\n\t{\r\n\t\tcode =\r\n\t\t{\r\n";
        for (int l = 0; l < 20; ++l)
            text += "\t\t: s x" + QByteArray::number(l) + "=\"" + QByteArray(80, char('a' + m)) + "\"_" + v + "\r\n";
        text += "\t\t}\r\n\t}\r\n";
    }
    return text + "}\r\n";
}

// Saves the class of a CDL text as the studio saves a class it holds.
void SaveClass(TMConnect &connection, const QByteArray &text)
{
    TCDLParser parser(text, connection.GetServerVersion());
    parser.Parse();
    auto classes = parser.TakeClasses();
    ASSERT_EQ(classes.size(), 1u);
    TCacheClass &cls = *classes.front();
    cls.Loaded = true;
    cls.Undo.ResetClean();
    TClassStore(connection).Save(cls);
}

// A class as it is stored: its description and the methods' nodes (not the class's time stamps,
// which change with every save).
QByteArray StoredClass(TMConnect &connection, const QByteArray &name)
{
    const QByteArray node = "^oddDEF(" + ObjectScriptString(name);
    return connection.GetValue("$g(" + node + ",4))") + ':' + Nodes(connection, node + ",\"m\")");
}

TEST_F(StoreKill, AClassSaveKilledAnywhereLeavesTheOldOrTheNewClass)
{
    EveryKillLeavesTheOldOrTheNewState({
        "class save",
        [](TMConnect &connection) { SaveClass(connection, ClassText("Kill.Saved", 1)); },
        [](TMConnect &connection) { SaveClass(connection, ClassText("Kill.Saved", 2)); },
        [](TMConnect &connection) { return StoredClass(connection, "Kill.Saved"); },
        "TCOMMIT",
    });
}

const QByteArray KpfProject = "KillKpf";
const QList<QByteArray> KpfClasses = {"Kill.KpfA", "Kill.KpfB"};

// A kpf file of the project in its version 1 or 2: the node (its title and its classes' folder),
// two classes and a picture of a few blob blocks, each different in the two versions.
QByteArray KpfFile(TMConnect &connection, int version)
{
    TTolvanProject p(&connection, KpfProject, true);
    p.AppTitle = "version " + QByteArray::number(version);
    for (const QByteArray &name : KpfClasses)
        p.AddClass(name)->Folder = "F" + QByteArray::number(version);
    p.AddImage("logo.bmp")->SetData(PictureBytes(6000 + version, version));
    p.Save(true);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    testsupport::RecordingNotifier notes;
    QList<QByteArray> lines;
    for (const QByteArray &name : KpfClasses)
        lines.append(name + "=the class");
    ExportKpf(file, connection, KpfProject, {"logo.bmp"}, lines,
              [&](const QByteArray &name) -> std::optional<QByteArray> { return ClassText(name, version); }, notes);
    return file.data();
}

void ImportKpfFile(TMConnect &connection, const QByteArray &file)
{
    TKpfImport choice;
    choice.Classes = KpfClasses;
    choice.Pictures = {"logo.bmp"};
    testsupport::RecordingNotifier notes;
    ImportKpf(connection, ReadKpfFile(file), choice, notes);
}

// A kpf import stores its classes one by one and puts the project in place last, in the request of
// its save: stopped anywhere, the project is the old one or the new one, whole (its pictures with
// it); each class is its old or its new version, whole (the ones stored before the stop stay new,
// as the items of an XML import do); the new project comes only with all of its classes new, so
// it never lists one that is not there. Nothing of the import's scratch is left.
bool KpfOldOrNew(const QByteArray &now, const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> n = now.split(ItemSeparator), b = before.split(ItemSeparator), a = after.split(ItemSeparator);
    if (n.size() != b.size() || n.size() != a.size() || n.last() != a.last())
        return false;
    for (qsizetype i = 0; i + 1 < n.size(); ++i)
        if (n[i] != b[i] && n[i] != a[i])
            return false;
    if (n.first() != b.first())
        for (qsizetype i = 1; i + 1 < n.size(); ++i)
            if (n[i] != a[i])
                return false;
    return true;
}

TEST_F(StoreKill, AKpfImportKilledAnywhereLeavesTheOldProjectOrTheNewOneWithItsClasses)
{
    QByteArray oldFile, newFile;
    {
        auto connection = Connect(Server.port());
        oldFile = KpfFile(*connection, 1);
        newFile = KpfFile(*connection, 2);
    }
    EveryKillLeavesTheOldOrTheNewState({
        "kpf import",
        [&](TMConnect &connection) { ImportKpfFile(connection, oldFile); },
        [&](TMConnect &connection) { ImportKpfFile(connection, newFile); },
        [](TMConnect &connection) {
            TTolvanProject p(&connection, KpfProject, true);
            QByteArray read = p.Open() ? Snapshot(p) : "<none>";
            for (const QByteArray &name : KpfClasses)
                read += ItemSeparator + StoredClass(connection, name);
            return read + ItemSeparator + Scratch(connection);
        },
        "ProjectTempSC=",
        KpfOldOrNew,
    });
}

// An export document of a class, a routine and a global, each different in the two versions
// (small: its upload is a request per 100 bytes, and the server is killed at each).
QByteArray XmlDocument(int version)
{
    const QByteArray v = QByteArray::number(version);
    QByteArray body;
    for (int i = 0; i < 30; ++i)
        body += " s x" + QByteArray::number(i) + "=" + v + "\r\n";
    QByteArray nodes;
    for (int i = 1; i <= 20; ++i)
        nodes += "<Node><Sub>" + QByteArray::number(i) + "</Sub><Data>v" + v + "</Data></Node>";
    return "<?xml version=\"1.0\"?><Export>"
           "<Class name=\"Kill.Xml\"><Description>version " + v + "</Description>"
           "<Method name=\"Run\"><Implementation><![CDATA[" + body + "]]></Implementation></Method></Class>"
           "<Routine name=\"KillXml\" type=\"MAC\"><![CDATA[\nKillXml ; version " + v + "\n q\n]]></Routine>"
           "<Global><Node><Sub>^KillXml</Sub>" + nodes + "</Node></Global></Export>";
}

TEST_F(StoreKill, AnXmlImportKilledAnywhereLeavesTheOldOrTheNewItemsAndNoScratch)
{
    QTemporaryDir local;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(local.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString oldPath = write("old.xml", XmlDocument(1)), newPath = write("new.xml", XmlDocument(2));
    EveryKillLeavesTheOldOrTheNewState({
        "XML import",
        [&](TMConnect &connection) { ImportXmlThroughServer(connection, oldPath); },
        [&](TMConnect &connection) { ImportXmlThroughServer(connection, newPath); },
        [this](TMConnect &connection) {
            // The method and the first line, not the class and the routine: their time stamps
            // change with every load. The studio's file in the working folder goes with the
            // load request, or with the server's next start.
            const QStringList files =
                QDir(Data.filePath("files/Work")).entryList({"TmpFile*"}, QDir::Files);
            return Nodes(connection, "^oddDEF(\"Kill.Xml\",\"m\",\"Run\")") + ItemSeparator + Nodes(connection, "^rMAC(\"KillXml\",0,1)")
                + ItemSeparator + Nodes(connection, "^KillXml") + ItemSeparator + Scratch(connection) + ItemSeparator
                + files.join(',').toLatin1();
        },
        "OBJ.Load(",
    });
}

} // namespace
