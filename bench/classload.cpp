// Loading and saving a class of 200 members against the development server (a separate process,
// reached over loopback as the studio reaches it), each reported as requests per operation, next
// to a bare evaluation round trip measured in the same run. The same operations run again through
// a proxy that delays every byte by 5 ms each way, the latency of a server across a network:
// there the time is set against the physical limit (the operation's round trips times the delayed
// bare round trip, plus its time without the delay) and against the round-trip budget of the
// operation (40 for a load, 60 for a save; goal: within 1.5 times the budget's delayed time).

#include "classmodel/cacheclass.h"
#include "classmodel/classloader.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"
#include "roundtripbench.h"

#include <QCoreApplication>

namespace {

const QByteArray ClassName = "Bench.Wide";

const double LoadBudget = 40;
const double SaveBudget = 60;

using roundtrip::ConnectionFor;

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

void Prepare(TCacheClass &c, TMConnect *connection)
{
    c.Connection = connection;
    c.GetCacheVersion();
    c.GetVersion();
}

void BM_LoadClass(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        TCacheClass c;
        c.SetName(ClassName);
        Prepare(c, ConnectionFor(state));
        TClassRequests r(c.Connection);
        TClassLoader(c, r).Load(false);
        requests += r.RequestCount();
        if (c.Properties.Count() != 100) {
            state.SkipWithError("the class did not load whole");
            break;
        }
    }
    roundtrip::CountRequests(state, requests);
}
BENCHMARK(BM_LoadClass)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SaveClass(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TCacheClass c;
        FillWideClass(c);
        Prepare(c, ConnectionFor(state));
        state.ResumeTiming();
        TClassRequests r(c.Connection);
        TClassSaver(c, r).Save();
        requests += r.RequestCount();
    }
    roundtrip::CountRequests(state, requests);
}
BENCHMARK(BM_SaveClass)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return roundtrip::Main(
        argc, argv,
        [](TMConnect &connection) {
            TCacheClass c;
            FillWideClass(c);
            Prepare(c, &connection);
            c.SaveToServer();
        },
        {{"BM_LoadClass", LoadBudget}, {"BM_SaveClass", SaveBudget}});
}
