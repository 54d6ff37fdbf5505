// XML documents: a global of 10,000 nodes exported and imported against the development server,
// directly and through a proxy that delays every byte by 5 ms each way, with the requests each
// costs (budget: 150 each way, and within the time of 150 delayed round trips), each in turns with
// the bare round trip; and a 50 MB document of one global of small nodes read into the element
// tree and written from it, in turns with a bare QXmlStreamReader and QXmlStreamWriter pass over
// the same bytes, with the peak memory of the read against the file size (goals: read within 3
// times the bare reader and 4 times the file size, write within 3 times the bare writer).

#include "connection/mconnect.h"
#include "projects/xmlelement.h"
#include "projects/xmlitems.h"
#include "roundtripbench.h"
#include "support/devserver.h"
#include "support/ratioreporter.h"
#include "support/wireclient.h"
#include "verdicts.h"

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

// What the benchmarks read: the global's element (for the imports) and the large document.
struct Data
{
    std::unique_ptr<TXmlDocument> exported;
    QByteArray bigDocument;
};

Data *data = nullptr;

void BM_ExportGlobal(benchmark::State &state)
{
    bool exported = true;
    roundtrip::MeasureInTurns(state, [&](TMConnect &connection) {
        TXmlDocument document;
        exported =
            ExportGlobalToXML(connection, *document.CreateRoot(QStringLiteral("Global")), GlobalName) && exported;
    });
    if (!exported)
        state.SkipWithError("export failed");
}
BENCHMARK(BM_ExportGlobal)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ImportGlobal(benchmark::State &state)
{
    bool imported = true;
    roundtrip::MeasureInTurns(state, [&](TMConnect &connection) {
        imported = ImportGlobalFromXML(connection, *data->exported->Root(), GlobalName) && imported;
    });
    if (!imported)
        state.SkipWithError("import failed");
}
BENCHMARK(BM_ImportGlobal)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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

void BareRead()
{
    QXmlStreamReader reader(data->bigDocument);
    qint64 tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        benchmark::DoNotOptimize(reader.text());
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
}

// The heap's peak during the reads of the document over what was in use before, in bytes.
long long readPeak = 0;
bool readWhole = true;

void ReadDocument()
{
    const long long before = heapInUse.load();
    heapPeak = before;
    QString error;
    auto document = ReadXmlDocument(data->bigDocument, &error);
    readWhole = readWhole && document;
    readPeak = std::max(readPeak, heapPeak.load() - before);
}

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

void BareWrite()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.writeStartDocument();
    for (const TFlatToken &token : FlatTokens()) {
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

    testsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    testsupport::Verdicts verdicts;
    roundtrip::JudgeGoals(reporter, verdicts,
                          {{"BM_ExportGlobal", RoundTripBudget, 0, 0, RoundTripBudget, 1},
                           {"BM_ImportGlobal", RoundTripBudget, 0, 0, RoundTripBudget, 1}});
    const double size = double(d.bigDocument.size());
    std::printf("the document: %.1f MB\n", size / 1048576);
    interleaved::JudgeRatio(verdicts, "document read / bare reader", interleaved::Timed(ReadDocument),
                            interleaved::Timed(BareRead), 3);
    verdicts.judge("peak memory of the read / file size", double(readPeak) / size, 4);
    verdicts.require("the document read whole", readWhole);
    QString error;
    const auto document = ReadXmlDocument(data->bigDocument, &error);
    interleaved::JudgeRatio(verdicts, "document written / bare writer",
                            interleaved::Timed([&] { benchmark::DoNotOptimize(WriteXmlDocument(*document).size()); }),
                            interleaved::Timed(BareWrite), 3);
    verdicts.printSummary();
    s.Stop();
    return 0;
}
