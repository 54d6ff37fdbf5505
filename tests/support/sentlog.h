#pragma once

// The requests the studio sent, as the wire log shows them ("send ..."), recorded while a SentLog
// lives, and each with the frames that answered it. One at a time.

#include <QByteArrayList>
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
    // What was sent so far; Take also forgets it.
    QByteArrayList Sent()
    {
        QMutexLocker lock(&FMutex);
        return FSent;
    }
    void Clear() { Take(); }
    QByteArrayList Take()
    {
        QMutexLocker lock(&FMutex);
        QByteArrayList out = FSent;
        FSent.clear();
        FExchanges.clear();
        return out;
    }
    // Each request sent so far with its answer: "send ... => frame ..." (the frames that came
    // before the next request); TakeExchanges also forgets them and the requests.
    QByteArrayList TakeExchanges()
    {
        QMutexLocker lock(&FMutex);
        QByteArrayList out = FExchanges;
        FSent.clear();
        FExchanges.clear();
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
            QMutexLocker lock(&log->FMutex);
            if (text.startsWith(QLatin1String("send "))) {
                log->FSent.append(text.toUtf8());
                log->FExchanges.append(text.toUtf8());
            } else if (text.startsWith(QLatin1String("frame ")) && !log->FExchanges.isEmpty()) {
                log->FExchanges.last() += " => " + text.toUtf8();
            }
            return;
        }
        if (log && log->FPrevious)
            log->FPrevious(type, context, text);
    }
    QMutex FMutex;
    QByteArrayList FSent;
    QByteArrayList FExchanges;
    QtMessageHandler FPrevious = nullptr;
};

} // namespace testsupport
