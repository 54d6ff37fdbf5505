// Fuzz target for the development server's SQL: any statement text, run against the seeded
// demo namespace, ends in rows or an SQL error, never in a crash, a hang or another exception.
#include "devserver/sql/select.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/store.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<devserver::Store> store;
    World() : store(devserver::openSeededStore(dir.filePath("data"))) {}
};

World &world()
{
    static World *w = new World;
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2048)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        devserver::sql::select(*world().store, "USER", text, {{"name", "B"}});
    } catch (const devserver::sql::SqlError &) {
        // The error a query viewer shows: fine.
    }
    return 0;
}
