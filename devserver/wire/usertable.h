#pragma once

// The users file (--users FILE): one line per user, "NAME:salt:hash", salt and hash in hex.
// The hash is PBKDF2-HMAC-SHA256 of the password with that salt, so the file holds no password
// and a stolen copy costs a guesser many hash rounds per try.

#include "devserver/limits.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>
#include <atomic>
#include <semaphore>

namespace devserver::wire {

class UserTable
{
public:
    static constexpr int Iterations = 100000;
    static constexpr int SaltSize = 16;
    static constexpr int HashSize = 32;
    // Password hashes computed at once; further logons wait their turn, so that connections
    // that never log on cannot take every core.
    static constexpr int ConcurrentHashes = limits::ConcurrentHashes;
    // Logons that may wait for their turn to hash; more are refused at once.
    static constexpr int MaxWaitingHashes = limits::MaxWaitingHashes;

    // Reads the file; false with a reason when it cannot be read or a line is malformed.
    bool load(const QString &fileName, QString *error);
    int size() const;

    // True when the user is listed and the password matches. The file is read again when it
    // changed since, so a user added while the server runs can log on at once. Unknown users
    // cost the same hash work as known ones, so timing does not tell which names exist. At most
    // ConcurrentHashes calls hash at once.
    bool verify(const QByteArray &user, const QByteArray &password);

    // Adds the user to the file or replaces their line; creates the file (owner-only) when
    // missing. False with a reason on a bad name or a write error.
    static bool addUser(const QString &fileName, const QByteArray &user, const QByteArray &password, QString *error);

    static QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                                   int length = HashSize);
    // Comparison whose time does not depend on where the first difference is.
    static bool equalConstantTime(const QByteArray &a, const QByteArray &b);
    // A name fits a line of the file: not empty, no ':', no control characters.
    static bool validUserName(const QByteArray &user);

private:
    struct Entry
    {
        QByteArray salt;
        QByteArray hash;
    };
    static bool parse(const QByteArray &content, QHash<QByteArray, Entry> &users, QString *error);
    void reloadIfChanged();

    mutable std::mutex FMutex;
    QString FFileName;
    QDateTime FModified;
    qint64 FFileSize = -1;
    QHash<QByteArray, Entry> FUsers;
    std::counting_semaphore<ConcurrentHashes> FHashing{ConcurrentHashes};
    std::atomic_int FQueued{0}; // hashing or waiting to

};

} // namespace devserver::wire
