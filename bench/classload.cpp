// Loading and saving a class of 200 members against the development server (a separate process,
// reached over loopback as the studio reaches it), each reported as requests per operation, in
// turns with a bare evaluation round trip. The same operations run in the same turns through a
// proxy that delays every byte by 5 ms each way, the latency of a server across a network: there
// the time is set against its round-trip floor (the requests times the delayed bare round trip)
// and the physical limit (the floor plus its time without the delay). Goals: a load sends at most
// 8 requests and takes at most 1.5 times its floor and 1.3 times its physical limit; a save sends
// at most 60 requests and takes at most 1.5 times the time of 60 round trips. A save's turn
// includes filling the class's model, well under a millisecond. The server's versions are known
// to the class as the studio knows them after its logon.
//
// Then the user's click: a class selected in the class explorer, as a click in its tree selects
// it (the read hooks, the load with its form questions, the protection check), on a class of 200
// members and one of 2,000, counted by the connection. Goal: at most 8 requests each, and no
// request more for ten times the members.

#include "classmodel/cacheclass.h"
#include "classmodel/classloader.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"
#include "classmodel/classstore.h"
#include "editors/classexplorer/classexplorer.h"
#include "roundtripbench.h"
#include "support/recordingnotifier.h"
#include "support/wideclass.h"
#include "verdicts.h"
#include "workspace/objectlocks.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>
#include <cstdio>

namespace {

const QByteArray ClassName = "Bench.Wide";

// The versions are asked once per connection, as the studio asks them once per logon.
void Prepare(TCacheClass &c, TMConnect *connection)
{
    static QHash<TMConnect *, std::pair<int, TServerVersion>> known;
    if (const auto it = known.constFind(connection); it != known.constEnd()) {
        c.CacheVersion = it->first;
        c.ServerVersion = it->second;
        return;
    }
    TClassRequests r(connection);
    c.CacheVersion = r.MajorVersion(c);
    c.ServerVersion = r.Version(c);
    known.insert(connection, {c.CacheVersion, c.ServerVersion});
}

void BM_LoadClass(benchmark::State &state)
{
    bool whole = true;
    roundtrip::MeasureInTurns(state, [&](TMConnect &connection) {
        TCacheClass c;
        c.SetName(ClassName);
        Prepare(c, &connection);
        TClassRequests r(&connection);
        TClassLoader(c, r).Load(false);
        whole = whole && c.Properties.Count() == 100;
    });
    if (!whole)
        state.SkipWithError("the class did not load whole");
}
BENCHMARK(BM_LoadClass)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SaveClass(benchmark::State &state)
{
    roundtrip::MeasureInTurns(state, [](TMConnect &connection) {
        TCacheClass c;
        testsupport::FillWideClass(c, ClassName, 200);
        Prepare(c, &connection);
        TClassRequests r(&connection);
        TClassSaver(c, r).Save();
    });
}
BENCHMARK(BM_SaveClass)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The requests of one click on each class, in the order given, in a class explorer of its own that
// has listed the classes (as after the logon); a class that cannot be selected counts -1.
QList<qint64> ClickRequests(TMConnect &connection, const QList<QByteArray> &names)
{
    testsupport::RecordingNotifier notes;
    notes.Attach(connection);
    TObjectLocks locks(connection);
    TClassExplorer explorer(connection, locks, notes);
    explorer.ReadServerMajorVersion();
    explorer.LoadClassList();
    QList<qint64> requests;
    for (const QByteArray &name : names) {
        TClassNode *node = explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name);
        TCacheClass *cls = explorer.FindLoadedClass(name);
        roundtrip::RequestCounter counter(connection);
        const bool opened = node && cls && !cls->Loaded && explorer.Select(node) && cls->Loaded;
        requests.append(opened ? counter.count : -1);
    }
    return requests;
}

const QByteArray SmallClass = "Bench.Small", WiderClass = "Bench.Wider";

} // namespace

int main(int argc, char **argv)
{
    QList<qint64> clicks;
    return roundtrip::Main(
        argc, argv,
        [&clicks](TMConnect &connection) {
            for (const auto &[name, members] :
                 {std::pair{SmallClass, 20}, std::pair{ClassName, 200}, std::pair{WiderClass, 2000}}) {
                TCacheClass c;
                testsupport::FillWideClass(c, name, members);
                Prepare(c, &connection);
                TClassStore(connection).Save(c);
            }
            // The first click of a logon also asks what is asked once per logon: the small class
            // takes it, as the first class shown after the logon does.
            clicks = ClickRequests(connection, {SmallClass, ClassName, WiderClass});
        },
        {},
        [&clicks](const testsupport::RatioReporter &reporter) {
            roundtrip::PrintGoals(reporter, {{"BM_LoadClass", 8, 1.5, 1.3}, {"BM_SaveClass", 60, 0, 0, 60, 1.5}});
            testsupport::Verdicts verdicts;
            std::printf("\nA click on a class in the class explorer (read hooks, load, form questions, protection "
                        "check):\n");
            // A class that could not be opened counts as not measured.
            const auto requests = [&clicks](int i) { return clicks.value(i, -1) > 0 ? double(clicks[i]) : NAN; };
            verdicts.judge("requests of a click on a class of 200 members", requests(1), 8);
            verdicts.judge("requests of a click on a class of 2,000 members", requests(2), 8);
            verdicts.judge("requests of the click at 2,000 members / at 200 members", requests(2) / requests(1), 1.0);
            verdicts.printSummary();
        });
}
