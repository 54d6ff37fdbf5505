// Fuzz target of the report reader: any data reads as a report within the limits or is refused
// with EReportError; a report read writes back to a stream that reads as the same report, and a
// run of it over a form without data sets stays within the page cap.

#include "platform/report/report.h"
#include "platform/report/reportengine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TfrReport report;
    try {
        report.LoadFromStream(bytes);
    } catch (const EReportError &) {
        return 0;
    }
    if (report.Pages.size() > TfrReport::MaxPages || report.BandCount() > TfrReport::MaxBands
        || report.ViewCount() > TfrReport::MaxViews)
        std::abort();
    TfrReport again;
    again.LoadFromStream(report.SaveToStream());
    if (!(again == report))
        std::abort();
    TfrEngine engine(report, [](const QString &) -> TfrDataset * { return nullptr; });
    if (engine.Prepare().size() > TfrEngine::MaxPreparedPages)
        std::abort();
    return 0;
}
