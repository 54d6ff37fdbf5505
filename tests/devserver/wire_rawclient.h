#pragma once

// A raw socket client of the listener protocol for tests and benchmarks: it writes the studio's
// requests byte for byte and reads the listener's frames without interpreting more than the
// frame rules need, so tests can compare exact bytes.

#include "listcodec/cachelist.h"

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kestrin_test {

class RawClient
{
public:
    RawClient() = default;
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;
    ~RawClient() { close(); }

    // `from`: the local address to connect from (another loopback address stands for another
    // machine).
    bool connectTo(quint16 port, const char *host = "127.0.0.1", int timeoutMs = 20000, const char *from = nullptr)
    {
        close();
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FFd < 0)
            return false;
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const int on = 1;
        setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            if (::bind(FFd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
                return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, host, &address.sin_addr);
        return ::connect(FFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    void close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        FIn.clear();
    }

    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(FFd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // The request bytes: command, ':', length of the argument list, NUL, the list.
    static QByteArray request(const QByteArray &command, const QList<QByteArray> &arguments)
    {
        QList<TListValue> values;
        for (const QByteArray &a : arguments)
            values.append(TListValue(a));
        const QByteArray list = TCacheList::Build(values);
        return command + ':' + QByteArray::number(list.size()) + '\0' + list;
    }

    static QByteArray connectRequest(const QByteArray &nameSpace) { return "KV:cr:" + nameSpace + '\0'; }

    static QByteArray connectRequest(const QByteArray &nameSpace, const QByteArray &user, const QByteArray &password,
                                     const QByteArray &application = "Developer")
    {
        const QByteArray list = TCacheList::Build({TListValue(user), TListValue(password), TListValue(application)});
        return "KV:cr:" + nameSpace + ':' + QByteArray::number(list.size()) + '\0' + list;
    }

    // Exactly n bytes, or nullopt when the socket ends or times out first.
    std::optional<QByteArray> readExact(qsizetype n)
    {
        while (FIn.size() < n)
            if (!fill())
                return std::nullopt;
        QByteArray bytes = FIn.left(n);
        FIn.remove(0, n);
        return bytes;
    }

    // Bytes up to and including the next NUL.
    std::optional<QByteArray> readToNul()
    {
        qsizetype nul;
        while ((nul = FIn.indexOf('\0')) < 0)
            if (!fill())
                return std::nullopt;
        return readExact(nul + 1);
    }

    // One frame: its header, the NUL and, for the three payload tags, the payload.
    std::optional<QByteArray> readFrame()
    {
        std::optional<QByteArray> frame = readToNul();
        if (!frame)
            return std::nullopt;
        if (hasPayload(*frame)) {
            const qsizetype close = frame->indexOf('>');
            const qsizetype colon = frame->indexOf(':', close);
            const qsizetype length = colon < 0 ? 0 : frame->mid(colon + 1, frame->size() - colon - 2).toLongLong();
            std::optional<QByteArray> payload = readExact(length);
            if (!payload)
                return std::nullopt;
            *frame += *payload;
        }
        return frame;
    }

    // Frames up to the one that ends a request (any tag but the payload tags), concatenated.
    // With terminal set, the raw text up to its NUL comes first.
    std::optional<QByteArray> readReply(bool terminal = false)
    {
        QByteArray reply;
        if (terminal) {
            std::optional<QByteArray> text = readToNul();
            if (!text)
                return std::nullopt;
            reply = *text;
        }
        for (;;) {
            std::optional<QByteArray> frame = readFrame();
            if (!frame)
                return std::nullopt;
            reply += *frame;
            if (!hasPayload(*frame))
                return reply;
        }
    }

    // Sends a request and reads its reply.
    std::optional<QByteArray> call(const QByteArray &command, const QList<QByteArray> &arguments)
    {
        if (!send(request(command, arguments)))
            return std::nullopt;
        return readReply(command == "t");
    }

    // The value of an "r" request: the last chunk's payload, or the closing frame's header
    // (an error text) when no chunk came before it.
    std::optional<QByteArray> evaluate(const QByteArray &expression)
    {
        std::optional<QByteArray> reply = call("r", {expression});
        if (!reply)
            return std::nullopt;
        return valueOf(*reply);
    }

    static QByteArray valueOf(const QByteArray &reply)
    {
        const QByteArray ok("<OK>\0", 5);
        if (reply.endsWith(ok) && reply.startsWith("<GO ON>")) {
            const qsizetype nul = reply.indexOf('\0');
            return reply.mid(nul + 1, reply.size() - nul - 1 - ok.size());
        }
        return reply.left(reply.indexOf('\0'));
    }

    // Connect (with a logon list when user is given) and log on; false when either is refused.
    bool logOn(const QByteArray &nameSpace = "USER", const std::optional<QByteArray> &user = std::nullopt,
               const QByteArray &password = {})
    {
        if (!send(user ? connectRequest(nameSpace, *user, password) : connectRequest(nameSpace)))
            return false;
        const std::optional<QByteArray> reply = readToNul();
        if (!reply || !reply->startsWith("<OK>:"))
            return false;
        const QByteArray key = reply->mid(5, reply->size() - 6);
        if (!send("lg:" + key + '\0'))
            return false;
        const std::optional<QByteArray> logon = readToNul();
        return logon && logon->startsWith("<OK>:");
    }

    // True when the peer closed the connection (EOF) within the receive time-out.
    bool peerClosed()
    {
        if (!FIn.isEmpty())
            return false;
        char c;
        const ssize_t n = ::recv(FFd, &c, 1, 0);
        if (n > 0)
            FIn.append(c);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    int fd() const { return FFd; }

    static bool hasPayload(const QByteArray &frame)
    {
        return frame.startsWith("<GO ON>") || frame.startsWith("<CALLBACK>") || frame.startsWith("<ONMSGCALLBACK>");
    }

private:
    bool fill()
    {
        char buffer[65536];
        const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        FIn.append(buffer, n);
        return true;
    }

    int FFd = -1;
    QByteArray FIn;
};

} // namespace kestrin_test
