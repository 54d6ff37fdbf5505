// Server events of the studio's support routine %ZKVLOS: SubsMsgs subscribes the running job to
// an event (or ends the subscription), SendMsg raises one. An event reaches every subscribed job
// that the raising request can reach safely: the raising job itself, through its own request's
// connection, which lives as long as the request runs.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/library/library.h"

#include <QHash>
#include <QSet>

#include <mutex>

namespace devserver::library {

namespace {

// Subscribed event names by job number. Only numbers are kept: a job's connection is reached
// through its running request, never through a pointer that could outlive it.
struct Subscriptions
{
    std::mutex mutex;
    QHash<int, QSet<QByteArray>> byJob;

    static Subscriptions &global()
    {
        static Subscriptions s;
        return s;
    }
    void set(int job, const QByteArray &event, bool on)
    {
        std::lock_guard lock(mutex);
        if (on) {
            byJob[job].insert(event);
            return;
        }
        auto it = byJob.find(job);
        if (it == byJob.end())
            return;
        it->remove(event);
        if (it->isEmpty())
            byJob.erase(it);
    }
    bool has(int job, const QByteArray &event)
    {
        std::lock_guard lock(mutex);
        const auto it = byJob.constFind(job);
        return it != byJob.constEnd() && it->contains(event);
    }
};

bool isEventName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'))
            return false;
    return true;
}

} // namespace

void registerSubscriptions(NativeRoutines &routines)
{
    // SubsMsgs(event, on, flags, callback): on 1 subscribes the job, 0 ends it. The callback names
    // the studio-side handler; the listener's event frame stands in for it.
    routines.add("%ZKVLOS", "SubsMsgs", [](Interpreter &i, MethodArgs &a) {
        const QByteArray event = a.text(0);
        if (!isEventName(event))
            i.raise("<ILLEGAL VALUE>", event);
        Subscriptions::global().set(i.job(), event, a.text(1).toInt() != 0);
        return Value("");
    });
    // SendMsg(event, parameters): pushes the event to the subscribed jobs; returns how many
    // received it.
    routines.add("%ZKVLOS", "SendMsg", [](Interpreter &i, MethodArgs &a) {
        const QByteArray event = a.text(0);
        if (!isEventName(event))
            i.raise("<ILLEGAL VALUE>", event);
        int delivered = 0;
        JobOutput *out = i.output();
        if (out && Subscriptions::global().has(i.job(), event) && out->serverEvent(event, a.text(1)))
            ++delivered;
        return Value(QByteArray::number(delivered));
    });
}

} // namespace devserver::library
