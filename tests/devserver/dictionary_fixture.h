#pragma once

// Jobs over a store in a temporary folder, for the class dictionary, compiler and query tests:
// requests go through the job as the listener sends them, and lists come back decoded.

#include "lang_fixture.h"

#include "devserver/lang/serverlist.h"

#include <QStringList>

namespace dicttest {

class DictionaryFixture : public langtest::LangFixture
{
protected:
    // The elements of the list an expression answers.
    QList<QByteArray> list(const QByteArray &expression)
    {
        QList<QByteArray> values;
        const auto items = devserver::serverlist::items(eval(expression));
        if (items)
            for (const auto &i : *items)
                values.append(i.value);
        return values;
    }
    // Runs several command lines, one request each, stopping at the first error.
    QByteArray script(const QList<QByteArray> &lines)
    {
        for (const QByteArray &l : lines) {
            const QByteArray e = errorOf([&] { exec(l); });
            if (!e.isEmpty())
                return l + " -> " + e;
        }
        return {};
    }
    // Terminal text of a request, as the studio's terminal request receives it.
    QByteArray terminal(const QByteArray &line)
    {
        out.terminal.clear();
        exec(line);
        return out.terminal;
    }
    // Closes the store and opens it again, as a restart of the server does.
    void restart()
    {
        job.reset();
        store.reset();
        store = devserver::openSeededStore(dir.path());
        env.store = store.get();
        job = std::make_unique<devserver::Job>(env, 2, "USER");
    }
};

} // namespace dicttest
