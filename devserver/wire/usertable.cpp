/*
 * Keeps logon names with salted password hashes, read from a text file with one NAME:salt:hash
 * line per user. verify first lets reloadIfChanged pick up a changed file, then copies the user's
 * entry under FMutex and hashes the password outside it, so a slow hash does not block the table.
 * FQueued and FHashing bound how many logons wait and hash at once. addUser works on the file
 * alone and leaves the loaded table as it is; a table loaded from that file takes up the change at
 * its next verify.
 */
#include "devserver/wire/usertable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace devserver::wire {

// PBKDF2 with HMAC-SHA-256: each block gives 32 bytes and the last is cut to fit. A length of 40
// takes two blocks, 64 bytes, of which the first 40 are returned.
QByteArray UserTable::pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray derived;
    for (quint32 block = 1; derived.size() < length; ++block) {
        // Block numbers start at 1 and follow the salt as four bytes, highest first; another order
        // would give hashes that match no other PBKDF2.
        QByteArray first = salt;
        first += char(block >> 24);
        first += char(block >> 16);
        first += char(block >> 8);
        first += char(block);
        mac.reset();
        mac.addData(first);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            // reset clears the message but keeps the password as key, so one object serves all
            // rounds.
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        derived += t;
    }
    return derived.left(length);
}

bool UserTable::equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length instead of returning at the first one, so the
    // time does not tell how many leading bytes matched.
    uchar diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

bool UserTable::validUserName(const QByteArray &user)
{
    if (user.isEmpty())
        return false;
    // A ':' would split the name into two fields and a line break would end its line, so neither
    // could be read back by parse.
    for (char c : user)
        if (c == ':' || uchar(c) < 32 || c == 127)
            return false;
    return true;
}

bool UserTable::parse(const QByteArray &content, QHash<QByteArray, Entry> &users, QString *error)
{
    users.clear();
    int lineNumber = 0;
    for (QByteArray line : content.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(':');
        // Fields are decoded only when there are exactly three, which keeps the indexes in range.
        const QByteArray salt = fields.size() == 3 ? QByteArray::fromHex(fields[1]) : QByteArray();
        const QByteArray hash = fields.size() == 3 ? QByteArray::fromHex(fields[2]) : QByteArray();
        if (fields.size() != 3 || !validUserName(fields[0]) || salt.isEmpty() || hash.size() != HashSize) {
            if (error)
                *error = QStringLiteral("line %1 is not NAME:salt:hash").arg(lineNumber);
            return false;
        }
        // When a name occurs twice, the later line wins.
        users.insert(fields[0], Entry{salt, hash});
    }
    return true;
}

bool UserTable::load(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    // Parsed into a local table, so a malformed file leaves the current users and the file's stamp
    // untouched.
    QHash<QByteArray, Entry> users;
    if (!parse(content, users, error))
        return false;
    const QFileInfo info(fileName);
    std::lock_guard lock(FMutex);
    FFileName = fileName;
    FModified = info.lastModified();
    FFileSize = info.size();
    FUsers = std::move(users);
    return true;
}

int UserTable::size() const
{
    std::lock_guard lock(FMutex);
    return int(FUsers.size());
}

void UserTable::reloadIfChanged()
{
    QString fileName;
    {
        // The lock ends with this block because load takes FMutex itself.
        std::lock_guard lock(FMutex);
        fileName = FFileName;
        const QFileInfo info(fileName);
        if (fileName.isEmpty() || !info.exists() || (info.lastModified() == FModified && info.size() == FFileSize))
            return;
    }
    // A file that became unreadable or malformed keeps the users read before.
    load(fileName, nullptr);
}

bool UserTable::verify(const QByteArray &user, const QByteArray &password)
{
    reloadIfChanged();
    Entry entry;
    bool known = false;
    {
        std::lock_guard lock(FMutex);
        const auto it = FUsers.constFind(user);
        known = it != FUsers.constEnd();
        if (known)
            entry = *it;
    }
    if (!known)
        entry = Entry{QByteArray(SaltSize, 'x'), QByteArray(HashSize, '\0')};
    QByteArray hash;
    {
        // A small queue: past it, a logon is refused without hashing, so a crowd of logons
        // cannot keep the ones behind it waiting for minutes.
        struct Queued
        {
            std::atomic_int &n;
            // Runs on the refusal below too, so each count added is taken back.
            ~Queued() { --n; }
        } queued{FQueued};
        if (++FQueued > ConcurrentHashes + MaxWaitingHashes)
            return false;
        // Waits for a free hashing place and gives it back on every way out of the block, an
        // exception included.
        struct Turn
        {
            std::counting_semaphore<ConcurrentHashes> &hashing;
            explicit Turn(std::counting_semaphore<ConcurrentHashes> &s) : hashing(s) { hashing.acquire(); }
            ~Turn() { hashing.release(); }
        } turn(FHashing);
        hash = pbkdf2Sha256(password, entry.salt, Iterations);
    }
    return equalConstantTime(hash, entry.hash) && known;
}

bool UserTable::addUser(const QString &fileName, const QByteArray &user, const QByteArray &password, QString *error)
{
    if (!validUserName(user)) {
        if (error)
            *error = QStringLiteral("a user name must not be empty nor hold ':' or control characters");
        return false;
    }
    QByteArray content;
    QFile existing(fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            if (error)
                *error = existing.errorString();
            return false;
        }
        content = existing.readAll();
        existing.close();
    }
    QByteArray salt(SaltSize, '\0');
    // fillRange counts 32-bit words, not bytes: SaltSize must be a multiple of 4, or the last
    // bytes stay zero.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltSize / 4);
    const QByteArray line = user + ':' + salt.toHex() + ':' + pbkdf2Sha256(password, salt, Iterations).toHex();

    QByteArray out;
    bool replaced = false;
    for (const QByteArray &old : content.split('\n')) {
        if (old.isEmpty())
            continue;
        // The ':' belongs to the match: without it, adding "ann" would also replace "anna". The
        // new line takes the place of the first match and further ones are dropped.
        if (old.startsWith(user + ':')) {
            if (!replaced)
                out += line + '\n';
            replaced = true;
            continue;
        }
        out += old + '\n';
    }
    if (!replaced)
        out += line + '\n';

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the old users file whole and a reload does not meet half a file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(out);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The hashes are no secret, but nobody else needs to read them.
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace devserver::wire
