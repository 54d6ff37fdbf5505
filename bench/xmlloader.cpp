// The development server's XML loader against document shapes that grow: 15 million empty
// elements, 200,000 attributes on one element, a 60 MB method body, description, routine line,
// routine of short lines, CSP page and attribute value, a 60 MB global of small nodes, a class of a million
// small elements with attributes and a class of many parameters, each in a server of its own,
// with the server's peak memory over its memory before the load, against the file size (goal: 4),
// or the refusal a document past the caps gets; and the time per element and per attribute at ten
// times the count (goal: 1.3), in one run. The time of a load holds a fixed part (the request, the
// file, the items written); a per-element figure is taken over the time past that of the same
// document without the elements (or attributes) counted, loaded in the same run, so that it shows
// how the cost per element grows and not how the fixed part shrinks.

#include "../tests/devserver/wire_rawclient.h"
#include "interleaved.h"
#include "procstatus.h"
#include "support/devserver.h"
#include "verdicts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using kestrin_test::RawClient;

namespace {

struct Figure
{
    double fileMb = 0, peakOverFile = 0, seconds = 0; // seconds: the median of the iterations
    std::vector<double> times;
    QByteArray outcome; // "loaded" or the refusal
};
std::map<std::string, Figure> figures;

// Writes the document with `write`, loads it in a fresh server and records the figure.
void LoadShape(benchmark::State &state, const char *name, const std::function<void(QFile &)> &write)
{
    Figure &f = figures[name];
    for (auto _ : state) {
        testsupport::DevServer server;
        if (!server.start()) {
            state.SkipWithError(server.error().toStdString().c_str());
            return;
        }
        QDir().mkpath(server.dataDir() + "/files");
        QFile file(server.dataDir() + "/files/doc.xml");
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        write(file);
        f.fileMb = double(file.size()) / 1e6;
        file.close();
        RawClient client;
        if (!client.connectTo(server.port(), "127.0.0.1", 600000) || !client.logOn())
            std::abort();
        const double before = procstatus::fieldKb(server.pid(), "VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        const QByteArray reply = client.call("t", {"d $system.OBJ.Load(\"C:\\doc.xml\",\"\")"}).value_or("");
        f.times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        f.seconds = interleaved::Median(f.times);
        const double peak = procstatus::fieldKb(server.pid(), "VmHWM:");
        f.peakOverFile = (peak - before) * 1024 / (f.fileMb * 1e6);
        const qsizetype error = reply.indexOf("ERROR: ");
        f.outcome = error < 0 ? QByteArray("loaded") : reply.mid(error, reply.indexOf('\r', error) - error);
        server.stop();
    }
    state.counters["file_mb"] = f.fileMb;
    state.counters["peak_over_file"] = f.peakOverFile;
}

void EmptyElements(QFile &file, qint64 count)
{
    file.write("<?xml version=\"1.0\"?><Export><Class name=\"Bench.Empty\">");
    const QByteArray block = QByteArray("<a/>").repeated(100000);
    for (qint64 k = 0; k < count; k += 100000)
        file.write(block.left(4 * std::min<qint64>(100000, count - k)));
    file.write("</Class></Export>");
}

// `elements` elements of `attributes` attributes each.
void WideElements(QFile &file, int elements, int attributes)
{
    file.write("<?xml version=\"1.0\"?><Export><Class name=\"Bench.Wide\">");
    QByteArray element = "<a";
    for (int k = 0; k < attributes; ++k)
        element += " a" + QByteArray::number(k) + "=\"v\"";
    element += "/>";
    for (int k = 0; k < elements; ++k)
        file.write(element);
    file.write("</Class></Export>");
}

// `elements` small elements of three attributes each inside a class, none of them a member.
void SmallElementsWithAttributes(QFile &file, int elements)
{
    file.write("<?xml version=\"1.0\"?><Export><Class name=\"Bench.Small\">\n");
    for (int k = 0; k < elements; ++k)
        file.write("<a k=\"" + QByteArray::number(k % 1000) + "\" v=\"x\" w=\"y\"/>\n");
    file.write("</Class></Export>");
}

// A class of `parameters` parameters, each a member of the class with a name and a value.
void ClassParameters(QFile &file, int parameters)
{
    file.write("<?xml version=\"1.0\"?><Export><Class name=\"Bench.Parameters\">\n");
    for (int k = 0; k < parameters; ++k)
        file.write("<Parameter name=\"P" + QByteArray::number(k) + "\"><Default>a value of the parameter "
                   + QByteArray::number(k) + "</Default></Parameter>\n");
    file.write("</Class></Export>");
}

// `head`, then `piece` repeated to `bytes`, then `tail`.
void Repeated(QFile &file, const QByteArray &head, const QByteArray &piece, qint64 bytes, const QByteArray &tail)
{
    file.write(head);
    for (qint64 written = 0; written < bytes; written += piece.size())
        file.write(piece);
    file.write(tail);
}

void MethodBody(QFile &file, qint64 bytes)
{
    Repeated(
        file,
        "<?xml version=\"1.0\"?><Export><Class name=\"Bench.Body\"><Method name=\"Big\"><Implementation><![CDATA[\n",
        " s x=x+1 ; a line of a method body that is long enough to count\r\n", bytes,
        "]]></Implementation></Method></Class></Export>");
}

// A class description of `bytes` in one element.
void LongDescription(QFile &file, qint64 bytes)
{
    Repeated(file, "<?xml version=\"1.0\"?><Export><Class name=\"Bench.Described\"><Description>",
             QByteArray("words of a description ").repeated(4096), bytes, "</Description></Class></Export>");
}

// A routine of `bytes` in one line, or in lines of some 60 bytes.
void LongRoutine(QFile &file, qint64 bytes, bool oneLine)
{
    Repeated(file, "<?xml version=\"1.0\"?><Export><Routine name=\"BenchLong\" type=\"MAC\"><![CDATA[\n",
             oneLine ? QByteArray(" s x=1").repeated(4096)
                     : QByteArray(" s x=x+1 ; a line of a routine, long enough to count\n").repeated(1024),
             bytes, "\n]]></Routine></Export>");
}

// A CSP page of `bytes` in lines of some 60 bytes.
void LongPage(QFile &file, qint64 bytes)
{
    Repeated(file, "<?xml version=\"1.0\"?><Export><CSP name=\"big.csp\" application=\"/csp/user/\"><![CDATA[\n",
             QByteArray("<p>a line of a page, long enough to count for the bench</p>\n").repeated(1024), bytes,
             "]]></CSP></Export>");
}

// One attribute value of `bytes`.
void LongAttribute(QFile &file, qint64 bytes)
{
    Repeated(file, "<?xml version=\"1.0\"?><Export><Class name=\"Bench.Attribute\"><Property name=\"",
             QByteArray("v").repeated(65536), bytes, "\"/></Class></Export>");
}

// One global of small nodes, `bytes` of document.
void GlobalNodes(QFile &file, qint64 bytes)
{
    file.write("<?xml version=\"1.0\"?><Export><Global><Node><Sub>^Bench.G</Sub>");
    qint64 written = 0;
    for (qint64 k = 1; written < bytes; ++k)
        written += file.write(
            "<Node><Sub>" + QByteArray::number(k)
            + "</Sub><Data>a value of a node of the global, long enough for the document to keep below the cap on elements</Data></Node>\n");
    file.write("</Node></Global></Export>");
}

void Elements15M(benchmark::State &s)
{
    LoadShape(s, "15M empty elements", [](QFile &f) { EmptyElements(f, 15000000); });
}
void Attributes200kOnOne(benchmark::State &s)
{
    LoadShape(s, "200,000 attributes on one element", [](QFile &f) { WideElements(f, 1, 200000); });
}
void MethodBody60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB method body", [](QFile &f) { MethodBody(f, 60 * 1000 * 1000); });
}
void Global60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB single global", [](QFile &f) { GlobalNodes(f, 60 * 1000 * 1000); });
}
void Description60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB class description", [](QFile &f) { LongDescription(f, 60 * 1000 * 1000); });
}
void RoutineLine60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB routine line", [](QFile &f) { LongRoutine(f, 60 * 1000 * 1000, true); });
}
void Routine60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB routine of short lines", [](QFile &f) { LongRoutine(f, 60 * 1000 * 1000, false); });
}
void Page60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB CSP page", [](QFile &f) { LongPage(f, 60 * 1000 * 1000); });
}
void Attribute60MB(benchmark::State &s)
{
    LoadShape(s, "60 MB attribute value", [](QFile &f) { LongAttribute(f, 60 * 1000 * 1000); });
}
void SmallElements1M(benchmark::State &s)
{
    LoadShape(s, "1,000,000 small elements with attributes in a class",
              [](QFile &f) { SmallElementsWithAttributes(f, 1000000); });
}
void Parameters100k(benchmark::State &s)
{
    LoadShape(s, "100,000 parameters of a class", [](QFile &f) { ClassParameters(f, 100000); });
}
void Elements100k(benchmark::State &s)
{
    LoadShape(s, "100,000 elements", [](QFile &f) { EmptyElements(f, 100000); });
}
void Elements1M(benchmark::State &s)
{
    LoadShape(s, "1,000,000 elements", [](QFile &f) { EmptyElements(f, 1000000); });
}
void Attributes10(benchmark::State &s)
{
    LoadShape(s, "10,000 elements of 10 attributes", [](QFile &f) { WideElements(f, 10000, 10); });
}
void Elements0(benchmark::State &s)
{
    LoadShape(s, "no elements", [](QFile &f) { EmptyElements(f, 0); });
}
void Attributes0(benchmark::State &s)
{
    LoadShape(s, "10,000 elements of no attributes", [](QFile &f) { WideElements(f, 10000, 0); });
}
void Attributes100(benchmark::State &s)
{
    LoadShape(s, "10,000 elements of 100 attributes", [](QFile &f) { WideElements(f, 10000, 100); });
}

BENCHMARK(Elements15M)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Attributes200kOnOne)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MethodBody60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Global60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Description60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RoutineLine60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Routine60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Page60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Attribute60MB)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SmallElements1M)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Parameters100k)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// The shapes of the per-element figures, three loads each (their median counts).
BENCHMARK(Elements0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Elements100k)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Elements1M)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Attributes0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Attributes10)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Attributes100)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    testsupport::Verdicts verdicts;
    std::printf("\nThe development server loading XML documents (peak memory over memory before the load, "
                "against the file size; a document past the caps is refused):\n");
    for (const char *name : {"15M empty elements", "200,000 attributes on one element", "60 MB method body",
                             "60 MB single global", "60 MB class description", "60 MB routine line",
                             "60 MB routine of short lines", "60 MB CSP page", "60 MB attribute value",
                             "1,000,000 small elements with attributes in a class", "100,000 parameters of a class"}) {
        const Figure &f = figures[name];
        std::printf("  %s (%.1f MB): %.2f s, %s\n", name, f.fileMb, f.seconds, f.outcome.constData());
        verdicts.judge(std::string(name) + ": peak memory / file size", f.peakOverFile, 4);
    }
    // The time past the fixed part, per unit, at 10 x the count over the same at the count.
    const auto perUnit = [&](const char *none, const char *small, const char *large, const char *what) {
        const double fixed = figures[none].seconds;
        const double smallPart = figures[small].seconds - fixed, largePart = figures[large].seconds - fixed;
        std::printf("  %s: %.3f s; %s: %.3f s; %s: %.3f s (medians of 3 loads)\n", none, fixed, small,
                    figures[small].seconds, large, figures[large].seconds);
        verdicts.judge(std::string("time per ") + what + " past the fixed part, at 10 x the count / at the count",
                       smallPart > 0 ? largePart / smallPart / 10 : 0, 1.3);
    };
    perUnit("no elements", "100,000 elements", "1,000,000 elements", "element");
    perUnit("10,000 elements of no attributes", "10,000 elements of 10 attributes", "10,000 elements of 100 attributes",
            "attribute");
    verdicts.printSummary();
    benchmark::Shutdown();
    return 0;
}
