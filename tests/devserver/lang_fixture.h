#pragma once

// A store in a temporary folder with jobs on it, for the interpreter tests.

#include "devserver/lang/job.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/collation.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

#include "support/devserver.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace langtest {

class RecordingOutput : public devserver::JobOutput
{
public:
    void terminalText(const QByteArray &text) override { terminal += text; }
    void rowChunk(const QByteArray &row) override { rows.append(row); }
    QByteArray terminal;
    QList<QByteArray> rows;
};

class LangFixture : public ::testing::Test
{
protected:
    static bool SeedFolder(const QString &folder)
    {
        try {
            devserver::openSeededStore(folder); // closed again at once
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Seeding a new store is most of a short test's time: the store starts from a copy of
        // one seeded once per build of this suite.
        ASSERT_TRUE(testsupport::CopySeededTemplate(QCoreApplication::applicationFilePath(), SeedFolder, dir.path()));
        store = devserver::openSeededStore(dir.path());
        env.store = store.get();
        env.locks = &locks;
        job = std::make_unique<devserver::Job>(env, 1, "USER");
    }
    void TearDown() override
    {
        job.reset();
        store.reset();
    }

    // Opens the store again on its data, as a restarted server does (seeding what a store of an
    // older seed version lacks), with a new job.
    void reopenStore()
    {
        job.reset();
        store.reset();
        store = devserver::openSeededStore(dir.path());
        env.store = store.get();
        job = std::make_unique<devserver::Job>(env, 1, "USER");
    }

    QByteArray eval(const QByteArray &expression) { return job->evaluate(expression, out); }
    void exec(const QByteArray &code) { job->execute(code, out); }
    // The error text a request raises; empty when it raises none.
    QByteArray errorOf(const std::function<void()> &request)
    {
        try {
            request();
        } catch (const devserver::ObjectScriptError &e) {
            return e.text();
        }
        return {};
    }
    // Stores a routine's source as the routine globals hold it: ^ROUTINE(name,0,0) = count,
    // ^ROUTINE(name,0,n) = line n.
    void putRoutine(const QByteArray &name, const QList<QByteArray> &lines, const QByteArray &ns = "USER")
    {
        using devserver::collation::encode;
        store->kill(ns, "ROUTINE", encode({name}));
        store->set(ns, "ROUTINE", encode({name, "0", "0"}), QByteArray::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            store->set(ns, "ROUTINE", encode({name, "0", QByteArray::number(i + 1)}), lines[i]);
    }

    QTemporaryDir dir;
    std::unique_ptr<devserver::Store> store;
    devserver::LockTable locks;
    devserver::Environment env;
    std::unique_ptr<devserver::Job> job;
    RecordingOutput out;
};

// What another job read of a global while one long request replaced it, each answer the global's
// top value, "/" and its last subscript, read in that order in one request: the old state, then
// the new one, never a part of the new one. A reading request may be handed the server lock
// between its two reads, so one answer may straddle the replacement (the old top, the new last
// subscript); the answers never go back.
inline void ExpectOldThenWhole(const QList<QByteArray> &seen, const QByteArray &oldTop, const QByteArray &oldLast,
                               const QByteArray &newTop, const QByteArray &newLast)
{
    const QByteArray old = oldTop + "/" + oldLast, straddle = oldTop + "/" + newLast, whole = newTop + "/" + newLast;
    int state = 0;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const int now = seen[i] == old ? 0 : seen[i] == straddle ? 1 : seen[i] == whole ? 2 : -1;
        EXPECT_NE(now, -1) << "answer " << i << " saw part of the request: " << seen[i].constData();
        EXPECT_GE(now, state) << "answer " << i << " went back to the old state: " << seen[i].constData();
        state = std::max(state, now);
    }
}

} // namespace langtest
