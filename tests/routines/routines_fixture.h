#pragma once

// A development server, a logged-on connection, its lock list and a routine store; the wire log
// of what the studio sent is kept for the tests of request order.

#include "editors/classexplorer/objectlocks.h"
#include "editors/routines/routinestore.h"

#include "connection/blob_devserver_fixture.h"

#include <QLoggingCategory>
#include <QMutex>

namespace testsupport {

class SentLog
{
public:
    SentLog()
    {
        Instance() = this;
        FPrevious = qInstallMessageHandler(&SentLog::Handler);
        QLoggingCategory::setFilterRules(QStringLiteral("kestrin.connection.wire.debug=true"));
    }
    ~SentLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kestrin.connection.wire.debug=false"));
        qInstallMessageHandler(FPrevious);
        Instance() = nullptr;
    }
    QByteArrayList Take()
    {
        QMutexLocker lock(&FMutex);
        QByteArrayList out = FSent;
        FSent.clear();
        return out;
    }

private:
    static SentLog *&Instance()
    {
        static SentLog *instance = nullptr;
        return instance;
    }
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        SentLog *log = Instance();
        if (log && context.category && qstrcmp(context.category, "kestrin.connection.wire") == 0) {
            if (text.startsWith(QLatin1String("send "))) {
                QMutexLocker lock(&log->FMutex);
                log->FSent.append(text.toUtf8());
            }
            return;
        }
        if (log && log->FPrevious)
            log->FPrevious(type, context, text);
    }
    QMutex FMutex;
    QByteArrayList FSent;
    QtMessageHandler FPrevious = nullptr;
};

class RoutineServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        locks = std::make_unique<TObjectLocks>(conn);
        store = std::make_unique<TRoutineStore>(conn, *locks);
    }
    QByteArray Value(const QByteArray &expression) { return conn.GetValue(expression); }

    std::unique_ptr<TObjectLocks> locks;
    std::unique_ptr<TRoutineStore> store;
};

} // namespace testsupport
