/*
 * Plays the server side of one loopback connection on a thread of its own. The constructor opens
 * the port and starts run(), which goes through the logon, then reads a request, decodes its
 * argument list, records it and sends back what the responder returns, until the quit, a failure
 * or a drop. The test's thread sees the calls, the error and the done flag under one mutex, and
 * calls wait() before relying on a complete record. CompareWithGolden then checks the transcript
 * line by line against a file.
 */
#include "support/respondinglistener.h"

#include "support/fakelistener.h"
#include "support/wirescript.h"

#include <QFile>

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Marks an answer after which the connection is closed (no listener sends these bytes).
const QByteArray DropMark = QByteArrayLiteral("\x01\x02drop\x03");

// Reads until delimiter (kept out) or the connection's end; false on the end or a time-out.
bool ReadUntil(int fd, char delimiter, QByteArray &out, int timeoutMs = 10000)
{
    out.clear();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        // One byte per recv keeps whatever follows the delimiter in the socket, where the next
        // ReadUntil or ReadExact expects it. The time-out starts anew with each byte.
        char c;
        if (::recv(fd, &c, 1, 0) != 1)
            return false;
        if (c == delimiter)
            return true;
        out.append(c);
    }
}

bool ReadExact(int fd, qsizetype n, QByteArray &out, int timeoutMs = 10000)
{
    out.resize(n);
    qsizetype got = 0;
    while (got < n) {
        // recv may return less than was asked for, so the loop goes on from got; a length of 0
        // succeeds without touching the socket.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        const ssize_t r = ::recv(fd, out.data() + got, size_t(n - got), 0);
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}

bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The texts of a $LISTBUILD of text elements; false when it is not one.
bool DecodeTexts(const QByteArray &list, QList<QByteArray> &items)
{
    qsizetype pos = 0;
    while (pos < list.size()) {
        // The length byte counts itself: 03 01 41 is size 3 and gives "A". A zero first byte means
        // a two-byte length, low byte first, that leaves out the three prefix bytes: 00 2D 01 is
        // 301, made 304, for a text of 300 bytes.
        qsizetype size = uchar(list[pos]), header = 1;
        if (size == 0) {
            if (pos + 3 > list.size())
                return false;
            size = qsizetype(uchar(list[pos + 1])) | qsizetype(uchar(list[pos + 2])) << 8;
            header = 3;
            size += 3;
        }
        // The type byte must be present and be 1 (text), and the element must end within the list.
        // The minimum size also makes pos advance on each pass.
        if (size < header + 1 || pos + size > list.size() || list[pos + header] != '\x01')
            return false;
        items.append(list.mid(pos + header + 1, size - header - 1));
        pos += size;
    }
    return true;
}

} // namespace

QByteArray WireCall::line() const
{
    QByteArray out = command;
    for (const QByteArray &a : args)
        out += ' ' + escaped(a);
    return out;
}

QByteArray RespondingListener::Value(const QByteArray &value)
{
    return value.isEmpty() ? B("<OK>\0") : GoOn(value) + B("<OK>\0");
}

QByteArray RespondingListener::Error(const QByteArray &text) { return text + '\0'; }

// The mark travels inside the answer itself; run() strips it, so the client gets only sentFirst.
QByteArray RespondingListener::Drop(const QByteArray &sentFirst) { return DropMark + sentFirst; }

RespondingListener::RespondingListener(Responder responder) : FResponder(std::move(responder))
{
    FListenFd = ListenOnLoopback(&FPort);
    FThread = std::thread([this] { run(); });
}

RespondingListener::~RespondingListener()
{
    // run() uses the listening socket and the members, so it must end before they go. With no
    // client this blocks until its 10-second poll gives up.
    if (FThread.joinable())
        FThread.join();
    if (FListenFd >= 0)
        ::close(FListenFd);
}

void RespondingListener::run()
{
    const auto finish = [this](const QByteArray &error) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FError.isEmpty())
            FError = error;
        FDone = true;
    };
    pollfd p{FListenFd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0)
        return finish("no connection");
    const int fd = ::accept(FListenFd, nullptr, nullptr);
    if (fd < 0)
        return finish("accept failed");
    QByteArray word;
    // The logon, as LogonScript has it.
    if (!ReadUntil(fd, '\0', word) || !word.startsWith("KV:cr:") || !SendAll(fd, B("<OK>:KEY1\0"))
        || !ReadUntil(fd, '\0', word) || word != "lg:KEY1" || !SendAll(fd, B("<OK>:77\0"))) {
        ::close(fd);
        return finish("logon failed: " + escaped(word));
    }
    // Two bytes are enough to tell the quit from a request. A closed connection or ten quiet
    // seconds here ends the loop without an error.
    for (;;) {
        QByteArray head;
        if (!ReadExact(fd, 2, head))
            break;
        if (head == "qt")
            break;
        // "r:", or a longer command ("fl:", "si:") whose rest comes before the ':'.
        QByteArray rest, length, list;
        const bool oneLetter = head[1] == ':';
        if ((!oneLetter && !ReadUntil(fd, ':', rest)) || !ReadUntil(fd, '\0', length)) {
            finish("cut request after " + escaped(head));
            ::close(fd);
            return;
        }
        WireCall call;
        call.command = oneLetter ? head.left(1) : head + rest;
        bool ok = false;
        // The length counts the bytes of the list. "r:5", a NUL and 05 01 41 3D 31 give command
        // "r" with the argument "A=1".
        const qsizetype n = length.toLongLong(&ok);
        if (!ok || !ReadExact(fd, n, list) || !DecodeTexts(list, call.args)) {
            finish("bad request " + escaped(call.command + ':' + length));
            ::close(fd);
            return;
        }
        QByteArray answer;
        if (call.command == "si") {
            answer = B("<OK>\0");
        } else {
            {
                // The call is recorded before its answer goes out, so a client holding the reply
                // can find it in calls(). The lock is released before the responder runs, which
                // may therefore call calls() itself.
                std::lock_guard<std::mutex> lock(FMutex);
                FCalls.append(call);
            }
            answer = FResponder(call);
        }
        const bool drop = answer.startsWith(DropMark);
        if (drop)
            answer.remove(0, DropMark.size());
        if (!SendAll(fd, answer) || drop)
            break;
    }
    ::close(fd);
    finish({});
}

bool RespondingListener::wait(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FDone)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

QList<WireCall> RespondingListener::calls() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FCalls;
}

QByteArray RespondingListener::transcript() const
{
    // Takes no lock here: calls() locks the mutex, which is not recursive, and returns a copy.
    QByteArray out;
    for (const WireCall &c : calls())
        out += c.line() + '\n';
    return out;
}

QByteArray RespondingListener::error() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FError;
}

QByteArray CompareWithGolden(const QByteArray &transcript, const QString &path)
{
    QFile file(path);
    if (qEnvironmentVariable("KESTRIN_UPDATE_GOLDEN") == QLatin1String("1")) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(transcript) != transcript.size())
            return "cannot write " + path.toLocal8Bit();
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read " + path.toLocal8Bit() + " (KESTRIN_UPDATE_GOLDEN=1 writes it)";
    const QList<QByteArray> want = file.readAll().split('\n');
    const QList<QByteArray> got = transcript.split('\n');
    // value(i) is empty past the end, so an extra request on either side shows as a difference
    // against an empty line.
    for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
        const QByteArray w = want.value(i), g = got.value(i);
        if (w != g)
            return "request " + QByteArray::number(i + 1) + " differs:\n  want: " + w + "\n  got:  " + g;
    }
    return {};
}

} // namespace testsupport
