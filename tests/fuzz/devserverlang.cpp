// Fuzz target for the development server's parser and interpreter: whatever a logged-on user
// sends as a command line or an expression must end in a value or an ObjectScript error, never
// in a crash, a hang or a C++ exception of another kind. The first byte chooses the request
// kind; the rest is its text. An input that begins with '<' is an XML export document that
// $system.OBJ.Load reads from a file. A request that runs on (an endless loop, a long HANG) is
// interrupted after a moment, as the listener does when its studio goes away.
#include "devserver/lang/job.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace devserver;

namespace {

class Discard : public JobOutput
{
public:
    void terminalText(const QByteArray &) override {}
    void rowChunk(const QByteArray &) override {}
};

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    LockTable locks;
    Environment env;

    // The job running now, for the watchdog.
    std::mutex mutex;
    Job *running = nullptr;
    std::chrono::steady_clock::time_point started;

    World()
    {
        store = openSeededStore(dir.filePath("data"));
        env.store = store.get();
        env.locks = &locks;
        env.fileRoot = dir.filePath("files");
        std::thread([this] { watch(); }).detach();
    }

    void watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard lock(mutex);
            if (running && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(200))
                running->interrupt();
        }
    }
};

World &world()
{
    static World *w = new World; // never destroyed: the watchdog outlives every input
    return *w;
}

} // namespace

// The seeded store is built before the first input, so its time is not charged to an input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    World &w = world();
    const int kind = data[0] % 4;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    Discard out;
    Job job(w.env, 1, "USER");
    {
        std::lock_guard lock(w.mutex);
        w.running = &job;
        w.started = std::chrono::steady_clock::now();
    }
    try {
        if (data[0] == '<') {
            const QString folder = w.env.fileRoot + QStringLiteral("/Work");
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/fuzz.xml"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(reinterpret_cast<const char *>(data), qint64(size));
                file.close();
            }
            job.execute("d $system.OBJ.Load(\"fuzz.xml\",\"c\")", out);
        } else switch (kind) {
        case 0:
            job.execute(text, out);
            break;
        case 1:
            job.evaluate(text, out);
            break;
        case 2:
            job.setVariable(text, "value", out);
            break;
        default:
            job.killVariable(text, out);
            break;
        }
    } catch (const ObjectScriptError &) {
        // The answer a studio gets: fine.
    }
    std::lock_guard lock(w.mutex);
    w.running = nullptr;
    return 0;
}
