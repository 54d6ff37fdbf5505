// Opening and saving a project of 200 items (classes in folders, routines, globals, CSP pages)
// with two string tables of 50 strings, against the development server, each reported as
// requests per operation next to a bare evaluation round trip measured in the same run. The same
// operations run again through a proxy that delays every byte by 5 ms each way: there the time is
// set against its round-trip floor (the operation's requests times the delayed bare round trip)
// and against the round-trip budget of the operation (40 for an open, 60 for a save; goal: within
// 1.5 times the floor). Projects of 1,000 and 10,000 items in a large application's proportions
// are saved and opened on the direct connection: the larger's time per item is set against the
// smaller's, medians of the iterations (goal: within 1.3 times).

#include "projects/tolvanproject.h"
#include "roundtripbench.h"
#include "support/largeproject.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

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

// ---- Projects of many items

const int SizedItems[] = {1000, 10000};
const double SizeGoal = 1.3;
// Seconds of each iteration, by "save/<items>" and "open/<items>".
std::map<std::string, std::vector<double>> sizedSeconds;

QByteArray SizedName(int items) { return "Bench.Sized" + QByteArray::number(items); }

std::vector<double> &Samples(const char *operation, int items)
{
    return sizedSeconds[std::string(operation) + '/' + std::to_string(items)];
}

double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveSizedProject(benchmark::State &state)
{
    const int items = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TTolvanProject p(roundtrip::session->connection.get(), SizedName(items), true);
        testsupport::FillLargeProject(p, items);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        p.Save();
        Samples("save", items).push_back(SecondsSince(start));
    }
}
BENCHMARK(BM_SaveSizedProject)->Arg(1000)->Arg(10000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenSizedProject(benchmark::State &state)
{
    const int items = int(state.range(0));
    for (auto _ : state) {
        TTolvanProject p(roundtrip::session->connection.get(), SizedName(items), true);
        const auto start = std::chrono::steady_clock::now();
        p.Open();
        Samples("open", items).push_back(SecondsSince(start));
        if (p.Classes.Count() + p.Routines.Count() + p.Globals.Count() + p.CSP.Count() != items) {
            state.SkipWithError("the project did not open whole");
            break;
        }
    }
}
BENCHMARK(BM_OpenSizedProject)->Arg(1000)->Arg(10000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintSizeReport()
{
    const int small = SizedItems[0], large = SizedItems[1];
    for (const char *operation : {"save", "open"}) {
        const double perSmall = Median(Samples(operation, small)) / small;
        const double perLarge = Median(Samples(operation, large)) / large;
        if (perSmall <= 0 || perLarge <= 0)
            continue;
        std::printf("Project %s, median time per item: %.1f us at %d items, %.1f us at %d items: %.3f x (goal: "
                    "within %.1f x)\n",
                    operation, perSmall * 1e6, small, perLarge * 1e6, large, perLarge / perSmall, SizeGoal);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return roundtrip::Main(
        argc, argv,
        [](TMConnect &connection) {
            TTolvanProject p(&connection, ProjectName, true);
            FillProject(p);
            p.Save();
            for (const int items : SizedItems) {
                TTolvanProject sized(&connection, SizedName(items), true);
                testsupport::FillLargeProject(sized, items);
                sized.Save();
            }
        },
        {{"BM_OpenProject", OpenBudget}, {"BM_SaveProject", SaveBudget}},
        [](const testsupport::RatioReporter &) { PrintSizeReport(); });
}
