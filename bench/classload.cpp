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

#include "classmodel/cacheclass.h"
#include "classmodel/classloader.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"
#include "classmodel/classstore.h"
#include "roundtripbench.h"

#include <QCoreApplication>
#include <QHash>

namespace {

const QByteArray ClassName = "Bench.Wide";

// 100 properties, 60 methods of ten lines, 20 parameters, 10 indices and 10 queries.
void FillWideClass(TCacheClass &c)
{
    c.SetName(ClassName);
    c.Super = "%Persistent";
    c.Description = "A class of 200 members";
    for (int i = 0; i < 100; ++i) {
        TCacheProperty *p = c.AddProperty("P" + QByteArray::number(i));
        p->Type = i % 2 ? "%String" : "%Integer";
        p->Description = "property " + QByteArray::number(i);
        if (i % 4 == 0)
            p->Parameters = {"MAXLEN=" + QByteArray::number(i + 10)};
    }
    for (int i = 0; i < 60; ++i) {
        TCacheMethod *m = c.AddMethod("M" + QByteArray::number(i));
        m->FormalSpec = "a,b";
        for (int line = 0; line < 10; ++line)
            m->Code.append(" s x(" + QByteArray::number(line) + ")=\"" + QByteArray(40, 'v') + "\"");
    }
    for (int i = 0; i < 20; ++i)
        c.AddParameter("PARAM" + QByteArray::number(i))->Default = QByteArray::number(i);
    for (int i = 0; i < 10; ++i)
        c.AddIndex("I" + QByteArray::number(i))->Properties = "P" + QByteArray::number(i);
    for (int i = 0; i < 10; ++i) {
        TCacheQuery *q = c.AddQuery("Q" + QByteArray::number(i));
        q->Type = "%SQLQuery";
        q->SqlQuery = "SELECT P1 FROM Bench.Wide";
    }
}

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
        FillWideClass(c);
        Prepare(c, &connection);
        TClassRequests r(&connection);
        TClassSaver(c, r).Save();
    });
}
BENCHMARK(BM_SaveClass)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return roundtrip::Main(
        argc, argv,
        [](TMConnect &connection) {
            TCacheClass c;
            FillWideClass(c);
            Prepare(c, &connection);
            TClassStore(connection).Save(c);
        },
        {}, [](const testsupport::RatioReporter &reporter) {
            roundtrip::PrintGoals(reporter, {{"BM_LoadClass", 8, 1.5, 1.3}, {"BM_SaveClass", 60, 0, 0, 60, 1.5}});
        });
}
