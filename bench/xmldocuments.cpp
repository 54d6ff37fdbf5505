// XML documents: a global of 10,000 nodes exported and imported against the development server,
// directly and through a proxy that delays every byte by 5 ms each way, with the requests each
// costs (budget: 150 each way); and a 50 MB document of one global of small nodes read into the
// element tree and written from it, next to a bare QXmlStreamReader and QXmlStreamWriter pass over
// the same bytes, with the peak memory of the read against the file size (goals: read within 3
// times the bare reader and 4 times the file size, write within 3 times the bare writer).

#include "connection/mconnect.h"
#include "projects/xmlelement.h"
#include "projects/xmlitems.h"
#include "roundtripbench.h"
#include "support/devserver.h"
#include "support/ratioreporter.h"
#include "support/sentlog.h"
#include "support/wireclient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <cerrno>
#include <memory>
#include <new>

// ---- Heap accounting: the bytes in use and their peak, for the memory figure of the read. Every
// allocation of the process counts (Qt's texts come from malloc, not from operator new), so the
// C allocator itself is wrapped.

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {
std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void *Counted(void *p)
{
    if (!p)
        return p;
    const long long now = heapInUse += (long long)malloc_usable_size(p);
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {}
    return p;
}

void Uncount(void *p) noexcept
{
    if (p)
        heapInUse -= (long long)malloc_usable_size(p);
}
} // namespace

extern "C" {
void *malloc(size_t size) noexcept { return Counted(__libc_malloc(size)); }
void *calloc(size_t n, size_t size) noexcept { return Counted(__libc_calloc(n, size)); }
void free(void *p) noexcept
{
    Uncount(p);
    __libc_free(p);
}
void *realloc(void *p, size_t size) noexcept
{
    Uncount(p);
    void *q = __libc_realloc(p, size);
    if (!q && size && p)
        Counted(p); // the old block stays
    return Counted(q);
}
void *memalign(size_t alignment, size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }
int posix_memalign(void **out, size_t alignment, size_t size) noexcept
{
    void *p = Counted(__libc_memalign(alignment, size));
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

const double RoundTripBudget = 150;
const int GlobalNodes = 10000;
const QByteArray GlobalName = "^XmlBench";

using roundtrip::OneWayDelayMs;

// What the benchmarks read: the global's element (for the imports) and the large document.
struct Data
{
    std::unique_ptr<TXmlDocument> exported;
    QByteArray bigDocument;
};

Data *data = nullptr;

TMConnect &ConnectionFor(const benchmark::State &state)
{
    return *roundtrip::ConnectionFor(state);
}

void BM_ExportGlobal(benchmark::State &state)
{
    for (auto _ : state) {
        TXmlDocument document;
        if (!ExportGlobalToXML(ConnectionFor(state), *document.CreateRoot(QStringLiteral("Global")), GlobalName)) {
            state.SkipWithError("export failed");
            break;
        }
    }
}
BENCHMARK(BM_ExportGlobal)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ImportGlobal(benchmark::State &state)
{
    for (auto _ : state) {
        if (!ImportGlobalFromXML(ConnectionFor(state), *data->exported->Root(), GlobalName)) {
            state.SkipWithError("import failed");
            break;
        }
    }
}
BENCHMARK(BM_ImportGlobal)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- The 50 MB document

QByteArray BigDocument()
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"25\">\n"
                       "<Global>\n  <Node>\n    <Sub>^Big</Sub>";
    for (int i = 1; bytes.size() < 50 * 1024 * 1024; ++i)
        bytes += "\n    <Node>\n      <Sub>" + QByteArray::number(i) + "</Sub>\n      <Data>value "
            + QByteArray::number(i * 7) + "</Data></Node>";
    bytes += "</Node></Global>\n</Export>\n";
    return bytes;
}

void BM_BareReader(benchmark::State &state)
{
    for (auto _ : state) {
        QXmlStreamReader reader(data->bigDocument);
        qint64 tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            benchmark::DoNotOptimize(reader.text());
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_BareReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadDocument(benchmark::State &state)
{
    long long peak = 0;
    for (auto _ : state) {
        const long long before = heapInUse.load();
        heapPeak = before;
        QString error;
        auto document = ReadXmlDocument(data->bigDocument, &error);
        if (!document) {
            state.SkipWithError("the document did not read");
            break;
        }
        peak = std::max(peak, heapPeak.load() - before);
    }
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_ReadDocument)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bare writer writes the same elements and texts, taken from a bare read beforehand.
struct TFlatToken
{
    QXmlStreamReader::TokenType type;
    QString text;
};

const std::vector<TFlatToken> &FlatTokens()
{
    static const std::vector<TFlatToken> tokens = [] {
        std::vector<TFlatToken> out;
        QXmlStreamReader reader(data->bigDocument);
        while (!reader.atEnd()) {
            const auto type = reader.readNext();
            if (type == QXmlStreamReader::StartElement)
                out.push_back({type, reader.name().toString()});
            else if (type == QXmlStreamReader::Characters || type == QXmlStreamReader::EndElement)
                out.push_back({type, reader.text().toString()});
        }
        return out;
    }();
    return tokens;
}

void BM_BareWriter(benchmark::State &state)
{
    const auto &tokens = FlatTokens();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        writer.writeStartDocument();
        for (const TFlatToken &token : tokens) {
            if (token.type == QXmlStreamReader::StartElement)
                writer.writeStartElement(token.text);
            else if (token.type == QXmlStreamReader::EndElement)
                writer.writeEndElement();
            else
                writer.writeCharacters(token.text);
        }
        writer.writeEndDocument();
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_BareWriter)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteDocument(benchmark::State &state)
{
    QString error;
    const auto document = ReadXmlDocument(data->bigDocument, &error);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteXmlDocument(*document).size());
}
BENCHMARK(BM_WriteDocument)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Requests sent by one run of an operation.
int RequestsOf(const std::function<void()> &operation)
{
    testsupport::SentLog log;
    operation();
    return int(log.Sent().size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    roundtrip::Session s;
    Data d;
    data = &d;
    if (!s.Start())
        return 1;
    roundtrip::session = &s;
    s.connection->Execute("k " + GlobalName + " f i=1:1:" + QByteArray::number(GlobalNodes) + " s " + GlobalName
                                 + "(i)=\"node \"_i_\" of the bench global\"");
    d.exported = std::make_unique<TXmlDocument>();
    ExportGlobalToXML(*s.connection, *d.exported->CreateRoot(QStringLiteral("Global")), GlobalName);
    d.bigDocument = BigDocument();

    const int exportRequests = RequestsOf([&] {
        TXmlDocument document;
        ExportGlobalToXML(*s.connection, *document.CreateRoot(QStringLiteral("Global")), GlobalName);
    });
    const int importRequests = RequestsOf([&] { ImportGlobalFromXML(*s.connection, *d.exported->Root(), GlobalName); });

    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bareDelayed = reporter.secondsPerIteration("BM_BareRoundTrip/1");
    const struct
    {
        const char *name;
        int requests;
    } operations[] = {{"BM_ExportGlobal", exportRequests}, {"BM_ImportGlobal", importRequests}};
    for (const auto &op : operations) {
        const double time = reporter.secondsPerIteration(std::string(op.name) + "/0");
        const double timeDelayed = reporter.secondsPerIteration(std::string(op.name) + "/1");
        if (bareDelayed <= 0 || time <= 0 || timeDelayed <= 0)
            continue;
        std::printf("%s of %d nodes: %d requests (budget %.0f, %s); %.2f ms direct, %.2f ms with %d ms each way "
                    "(%.2f x the budget's delayed round trips)\n",
                    op.name, GlobalNodes, op.requests, RoundTripBudget,
                    op.requests <= RoundTripBudget ? "within" : "OVER", time * 1e3, timeDelayed * 1e3, OneWayDelayMs,
                    timeDelayed / (RoundTripBudget * bareDelayed));
    }
    const double bareRead = reporter.secondsPerIteration("BM_BareReader");
    const double read = reporter.secondsPerIteration("BM_ReadDocument");
    const double bareWrite = reporter.secondsPerIteration("BM_BareWriter");
    const double write = reporter.secondsPerIteration("BM_WriteDocument");
    const double peak = reporter.counter("BM_ReadDocument", "peak_bytes");
    const double size = double(d.bigDocument.size());
    if (bareRead > 0 && read > 0)
        std::printf("read of %.1f MB: %.2f x the bare reader (goal 3), peak memory %.2f x the file size (goal 4)\n",
                    size / 1048576, read / bareRead, peak / size);
    if (bareWrite > 0 && write > 0)
        std::printf("write: %.2f x the bare writer (goal 3)\n", write / bareWrite);
    s.Stop();
    return 0;
}
