#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

enum class TBlockMode { bmBlocking, bmNonBlocking };

// A TCP client on a POSIX socket with two modes: blocking, while the owner reads a reply itself,
// and non-blocking with a read notification delivered by the thread's event loop, while the owner
// is idle and the peer may push data.
//
// The socket itself always blocks: in non-blocking mode the owner reads only what the
// notification says is there (ReceiveAvailable), so no call waits. Keeping one socket mode saves
// the mode switches around every request, and a notification that the event loop would deliver
// in blocking mode is switched off only when it actually comes.
//
// Every failing socket call goes through the error check: OnError receives the code of the socket
// error table (see socketerror.h). The owner's handler usually raises, so the failing call does
// not return; without a handler the call returns its failure value.
class TTcpClient : public QObject
{
    Q_OBJECT

public:
    explicit TTcpClient(QObject *parent = nullptr);
    ~TTcpClient() override;

    // Active: a socket handle is held. Writing True opens (socket and connect), False closes.
    bool Active() const { return FHandle >= 0; }
    void SetActive(bool value);
    void Open();
    void Close();

    bool Connected() const { return FConnected; }

    TBlockMode BlockMode() const { return FBlockMode; }
    void SetBlockMode(TBlockMode mode);

    // A different value closes an open socket first.
    QString RemoteHost() const { return FRemoteHost; }
    void SetRemoteHost(const QString &host);
    QString RemotePort() const { return FRemotePort; }
    void SetRemotePort(const QString &port);

    int Handle() const { return FHandle; }
    qint64 BytesReceived() const { return FBytesReceived; }
    qint64 BytesSent() const { return FBytesSent; }

    // recv through the error check; the received-data notification on success. 0 means the peer
    // closed the connection.
    qint64 ReceiveBuf(char *buf, qint64 size, int flags = 0);
    // As ReceiveBuf, waiting at most timeoutMs (a negative time waits without limit) for the
    // first byte; -1 when nothing came in time (not an error).
    qint64 ReceiveWithin(char *buf, qint64 size, int timeoutMs);
    // recv with MSG_PEEK through the error check.
    qint64 PeekBuf(char *buf, qint64 size);
    // Exactly the bytes the socket holds now (FIONREAD), without the error check; empty when none.
    QByteArray ReceiveAvailable();
    // The sent-data notification, then the whole buffer sent (short writes are continued) through
    // the error check. Returns the bytes sent or -1.
    qint64 SendBuf(const char *buf, qint64 len);
    qint64 SendBuf(const QByteArray &data) { return SendBuf(data.constData(), data.size()); }

    // Waits for the chosen conditions; a negative time waits without limit. True when at least
    // one holds; the flags report which.
    bool Select(bool *readReady, bool *writeReady, bool *exceptFlag, int timeoutMs);
    // True when the socket is readable without error and at least one byte can be peeked; false
    // at once when the peer has closed the connection.
    bool WaitForData(int timeoutMs);

    // The local end of the connected socket as dotted IPv4 text; empty when not connected.
    QByteArray LocalAddress() const;
    static QByteArray LocalHostName();
    QByteArray LocalHostAddr();

    // Dotted IPv4 text of a host name or address; empty (after the error check with code 11001)
    // when it does not resolve. An empty name never resolves: connecting to "any address" is not
    // a way to reach a server.
    QByteArray LookupHostAddr(const QString &name);
    static quint16 LookupPort(const QString &service);

    std::function<void()> OnCreateHandle;
    std::function<void()> OnDestroyHandle;
    std::function<void()> OnConnect;
    std::function<void()> OnDisconnect;
    std::function<void(const char *buf, qint64 len)> OnReceive;
    std::function<void(const char *buf, qint64 len)> OnSend;
    std::function<void(int socketError)> OnError;
    // Readability while in non-blocking mode.
    std::function<void()> OnReadNotify;

private:
    // Reports a failed call (result -1) with the code of errno; returns result.
    qint64 ErrorCheck(qint64 result);
    qint64 Fail(int code);
    // The received-data notification and count for n bytes; passes a failure (-1) through.
    qint64 NoteReceived(const char *buf, qint64 n);
    void ApplyBlockMode();
    void ReadNotified();
    bool SetReceiveTimeout(int timeoutMs);

    int FHandle = -1;
    bool FConnected = false;
    TBlockMode FBlockMode = TBlockMode::bmBlocking;
    QString FRemoteHost;
    QString FRemotePort;
    qint64 FBytesReceived = 0;
    qint64 FBytesSent = 0;
    QSocketNotifier *FReadNotifier = nullptr;
    int FReceiveTimeout = -1; // SO_RCVTIMEO now set on the socket; -1 none
};
