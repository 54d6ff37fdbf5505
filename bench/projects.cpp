// Opening and saving a project of 200 items (classes in folders, routines, globals, CSP pages)
// with two string tables of 50 strings, against the development server, each reported as
// requests per operation next to a bare evaluation round trip measured in the same run. The same
// operations run again through a proxy that delays every byte by 5 ms each way: there the time is
// set against its round-trip floor (the operation's requests times the delayed bare round trip)
// and against the round-trip budget of the operation (40 for an open, 60 for a save; goal: within
// 1.5 times the floor).

#include "projects/tolvanproject.h"
#include "roundtripbench.h"

#include <QCoreApplication>

namespace {

const QByteArray ProjectName = "Bench.Project";

const double OpenBudget = 40;
const double SaveBudget = 60;

using roundtrip::ConnectionFor;

void FillProject(TTolvanProject &p)
{
    p.AppTitle = "Bench";
    p.MainLocale = "en";
    for (int i = 0; i < 100; ++i)
        p.AddClass("Bench.Class" + QByteArray::number(i))->Folder = "Folder" + QByteArray::number(i % 4) + "\\Sub";
    for (int i = 0; i < 40; ++i)
        p.AddRoutine("Routine" + QByteArray::number(i) + (i % 2 ? ".MAC" : ".INT"));
    for (int i = 0; i < 30; ++i)
        p.AddGlobal("Global" + QByteArray::number(i));
    for (int i = 0; i < 30; ++i)
        p.AddCSP("/csp/user/page" + QByteArray::number(i) + ".csp")->Path =
            "C:\\csp\\user\\page" + QByteArray::number(i) + ".csp";
    for (const QByteArray locale : {"en", "de"}) {
        TStringTableItem *t = p.StringTables.Add();
        t->Locale = locale;
        for (int i = 0; i < 50; ++i)
            t->Strings.append("id" + QByteArray::number(i) + "=text " + QByteArray::number(i) + " of " + locale);
    }
    p.AUTO = {"Bench.Class0=Main", "Bench.Class1=Second"};
    p.MainForm = "Bench.Class0";
}

void BM_OpenProject(benchmark::State &state)
{
    roundtrip::RequestCounter counter(*ConnectionFor(state));
    for (auto _ : state) {
        TTolvanProject p(ConnectionFor(state), ProjectName, true);
        p.Open();
        if (p.Classes.Count() != 100 || p.StringTables.Count() != 2) {
            state.SkipWithError("the project did not open whole");
            break;
        }
    }
    roundtrip::CountRequests(state, counter.count);
}
BENCHMARK(BM_OpenProject)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SaveProject(benchmark::State &state)
{
    qint64 requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TTolvanProject p(ConnectionFor(state), ProjectName, true);
        FillProject(p);
        roundtrip::RequestCounter counter(*ConnectionFor(state));
        state.ResumeTiming();
        p.Save();
        requests += counter.count;
    }
    roundtrip::CountRequests(state, requests);
}
BENCHMARK(BM_SaveProject)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return roundtrip::Main(
        argc, argv,
        [](TMConnect &connection) {
            TTolvanProject p(&connection, ProjectName, true);
            FillProject(p);
            p.Save();
        },
        {{"BM_OpenProject", OpenBudget}, {"BM_SaveProject", SaveBudget}});
}
