// Fuzz target for the connection's handling of what a listener sends: the connect reply, a
// redirection to another port, the logon reply, then a value request, a terminal request and a
// streamed function with callbacks and events on the way. Whatever comes, every call must end
// (a value, an empty result or a reported error), never crash or read out of bounds.
//
// The input is what the listener sends on each connection the studio opens, the connections'
// bytes separated by a "\xff" byte. A redirection always names this fuzzer's own port.
#include "connection/mconnect.h"
#include "connection/notifier.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>

namespace {

class Quiet : public TNotifier
{
public:
    void message(const QString &) override {}
    void status(const QString &) override {}
};

Quiet g_quiet;
int g_listen = -1;
quint16 g_port = 0;

void listenOnce()
{
    g_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(g_listen, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(g_listen, 8) != 0)
        std::abort();
    getsockname(g_listen, reinterpret_cast<sockaddr *>(&address), &length);
    g_port = ntohs(address.sin_port);
}

// Serves each connection its bytes, then ends its sending side and drains what comes.
void serve(const QList<QByteArray> &segments, const std::atomic_bool &clientDone)
{
    for (const QByteArray &segment : segments) {
        pollfd p{g_listen, POLLIN, 0};
        while (::poll(&p, 1, 5) == 0)
            if (clientDone)
                return;
        const int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        [[maybe_unused]] ssize_t sent = ::send(fd, segment.constData(), size_t(segment.size()), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        for (;;) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 5) <= 0 || ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
        ::close(fd);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    listenOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression redirect(QStringLiteral("<CONNECT>:[^:\\x00]*:"));
    const QByteArray own = "<CONNECT>:" + QByteArray::number(g_port) + ':';
    QList<QByteArray> segments;
    for (QByteArray segment : input.split('\xff')) {
        // Whatever port the bytes name, the redirection comes back here.
        QString text = QString::fromLatin1(segment);
        text.replace(redirect, QString::fromLatin1(own));
        segments.append(text.toLatin1());
        if (segments.size() == 4)
            break;
    }

    std::atomic_bool clientDone = false;
    std::thread server([&] { serve(segments, clientDone); });
    {
        TMConnect connection;
        connection.SetNotifier(&g_quiet);
        connection.SetHost(QStringLiteral("127.0.0.1"));
        connection.SetServerPort(g_port);
        connection.SetNameSpace("USER");
        connection.SetTimeOutMilliseconds(50);
        connection.Authorization() = {true, "user", "password", "Developer"};
        int chunks = 0;
        connection.OnCallback = [](const QByteArray &command, QByteArray &result) { result = command.left(8); };
        connection.OnServerEvent = [](const QByteArray &, const QByteArray &) {};
        connection.OnTerminalOutput = [](const QByteArray &) {};
        try {
            connection.SetActive(true);
            if (connection.Active()) {
                connection.GetValueRaw("$H");
                connection.ExecuteTerminalRaw("w 1");
                connection.CallFunctionRaw("$$rows^x()",
                                           [&chunks](const QByteArray &, bool &cont) { cont = ++chunks < 3; });
            }
            connection.SetActive(false);
        } catch (const std::exception &) {
            // A refusal or a socket error, reported as the connection reports them.
        }
    }
    clientDone = true;
    server.join();
    return 0;
}
