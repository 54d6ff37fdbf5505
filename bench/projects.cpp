// Opening and saving a project of 200 items (classes in folders, routines, globals, CSP pages)
// with two string tables of 50 strings, against the development server directly and through a
// proxy that delays every byte by 5 ms each way, in turns with the bare round trip on both: the
// requests against the operation's budget (40 for an open, 60 for a save) and the delayed time
// against its round-trip floor (the requests times the delayed bare round trip; goal: within 1.5
// times, and never below it). Projects of 1,000 and 10,000 items in a large application's
// proportions are saved and opened on the direct connection in turns (ten of the smaller a turn):
// the larger's time per item against the smaller's (goal: within 1.3 times).

#include "projects/tolvanproject.h"
#include "roundtripbench.h"
#include "support/largeproject.h"
#include "verdicts.h"

#include <QCoreApplication>

#include <memory>
#include <string>

namespace {

const QByteArray ProjectName = "Bench.Project";

const double OpenBudget = 40;
const double SaveBudget = 60;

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
    bool whole = true;
    roundtrip::MeasureInTurns(state, [&](TMConnect &connection) {
        TTolvanProject p(&connection, ProjectName, true);
        p.Open();
        whole = whole && p.Classes.Count() == 100 && p.StringTables.Count() == 2;
    });
    if (!whole)
        state.SkipWithError("the project did not open whole");
}
BENCHMARK(BM_OpenProject)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State &state)
{
    std::unique_ptr<TTolvanProject> p;
    roundtrip::MeasureInTurns(
        state, [&](TMConnect &) { p->Save(); },
        [&](TMConnect &connection) {
            p = std::make_unique<TTolvanProject>(&connection, ProjectName, true);
            FillProject(*p);
        });
}
BENCHMARK(BM_SaveProject)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Projects of many items

constexpr int SmallItems = 1000;
constexpr int LargeItems = 10000;
constexpr int SmallPerTurn = LargeItems / SmallItems;
const double SizeGoal = 1.3;

QByteArray SizedName(int items) { return "Bench.Sized" + QByteArray::number(items); }

// Seconds of saving the project of that many items, filled beforehand (untimed).
double SaveSized(int items)
{
    TTolvanProject p(roundtrip::session->connection.get(), SizedName(items), true);
    testsupport::FillLargeProject(p, items);
    return interleaved::Time([&] { p.Save(); });
}

// Seconds of opening it; negative when it did not open whole.
double OpenSized(int items)
{
    TTolvanProject p(roundtrip::session->connection.get(), SizedName(items), true);
    const double seconds = interleaved::Time([&] { p.Open(); });
    return p.Classes.Count() + p.Routines.Count() + p.Globals.Count() + p.CSP.Count() == items ? seconds : -1;
}

// Both sizes saved and opened in turns; the counters hold the ratios per item, per round.
void BM_SizedProjects(benchmark::State &state)
{
    bool whole = true;
    const auto small = [&](double (*operation)(int)) {
        return [&whole, operation] {
            double seconds = 0;
            for (int i = 0; i < SmallPerTurn; ++i) {
                const double s = operation(SmallItems);
                whole = whole && s >= 0;
                seconds += s;
            }
            return seconds;
        };
    };
    const auto large = [&](double (*operation)(int)) {
        return [&whole, operation] {
            const double s = operation(LargeItems);
            whole = whole && s >= 0;
            return s;
        };
    };
    interleaved::Result result;
    for (auto _ : state)
        result = interleaved::RunSelfTimed({small(SaveSized), large(SaveSized), small(OpenSized), large(OpenSized)});
    if (!whole)
        state.SkipWithError("a project did not open whole");
    state.counters["save"] = result.medians[0] / SmallPerTurn;
    state.counters["save_large"] = result.medians[1];
    state.counters["open"] = result.medians[2] / SmallPerTurn;
    state.counters["open_large"] = result.medians[3];
    // Both turns of a ratio handle the same number of items.
    state.counters["save_scaling"] = interleaved::MedianRatio(result, 1, 0);
    state.counters["open_scaling"] = interleaved::MedianRatio(result, 3, 2);
    state.counters["rounds"] = result.rounds;
}
BENCHMARK(BM_SizedProjects)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    testsupport::Verdicts verdicts;
    const int exit = roundtrip::Main(
        argc, argv,
        [](TMConnect &connection) {
            TTolvanProject p(&connection, ProjectName, true);
            FillProject(p);
            p.Save();
            for (const int items : {SmallItems, LargeItems}) {
                TTolvanProject sized(&connection, SizedName(items), true);
                testsupport::FillLargeProject(sized, items);
                sized.Save();
            }
        },
        {},
        [&](const testsupport::RatioReporter &reporter) {
            roundtrip::JudgeGoals(reporter, verdicts,
                                  {{"BM_OpenProject", OpenBudget, 1.5}, {"BM_SaveProject", SaveBudget, 1.5}});
            const auto value = [&](const char *key) { return reporter.counter("BM_SizedProjects", key); };
            std::printf("Projects of many items, medians of %.0f rounds in turns: save %.1f ms, open %.1f ms (%d "
                        "items); save %.1f ms, open %.1f ms (%d items)\n",
                        value("rounds"), value("save") * 1e3, value("open") * 1e3, SmallItems,
                        value("save_large") * 1e3, value("open_large") * 1e3, LargeItems);
            for (const char *operation : {"save", "open"})
                verdicts.judge(std::string("project ") + operation + ", time per item at 10,000 / at 1,000",
                               value((std::string(operation) + "_scaling").c_str()), SizeGoal);
        });
    verdicts.printSummary();
    return exit;
}
