// The users file: password hashing, adding users and checking logons.

#include "devserver/wire/usertable.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using devserver::wire::UserTable;

namespace {

TEST(UserTable, Pbkdf2KnownAnswers)
{
    // Published PBKDF2-HMAC-SHA256 test vectors.
    const struct
    {
        QByteArray password, salt;
        int iterations;
        QByteArray hex;
    } cases[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserTable::pbkdf2Sha256(c.password, c.salt, c.iterations).toHex(), c.hex) << c.iterations;
    // A length past one block takes the second block's bytes.
    EXPECT_EQ(UserTable::pbkdf2Sha256("password", "salt", 1, 40).left(32),
              UserTable::pbkdf2Sha256("password", "salt", 1));
    EXPECT_EQ(UserTable::pbkdf2Sha256("password", "salt", 1, 40).size(), 40);
}

TEST(UserTable, AddedUsersLogOnWithTheirPasswordOnly)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("users");
    ASSERT_TRUE(UserTable::addUser(fileName, "ann", "first", nullptr));
    ASSERT_TRUE(UserTable::addUser(fileName, "bob", "bob's", nullptr));
    ASSERT_TRUE(UserTable::addUser(fileName, "ann", "second", nullptr)); // replaces ann's line

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("first") || content.contains("second") || content.contains("bob's"));
    const QList<QByteArray> lines = content.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(':');
        ASSERT_EQ(fields.size(), 3) << line.constData();
        EXPECT_EQ(QByteArray::fromHex(fields[1]).size(), UserTable::SaltSize);
        EXPECT_EQ(QByteArray::fromHex(fields[2]).size(), UserTable::HashSize);
    }
    EXPECT_EQ(QFileInfo(fileName).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    UserTable users;
    ASSERT_TRUE(users.load(fileName, nullptr));
    EXPECT_EQ(users.size(), 2);
    const struct
    {
        QByteArray user, password;
        bool ok;
    } cases[] = {
        {"ann", "second", true},  {"ann", "first", false},   {"bob", "bob's", true},
        {"Ann", "second", false}, {"carl", "second", false}, {"bob", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(users.verify(c.user, c.password), c.ok) << c.user.constData() << "/" << c.password.constData();
}

TEST(UserTable, SameSaltNeverReused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(UserTable::addUser(dir.filePath("a"), "ann", "same", nullptr));
    ASSERT_TRUE(UserTable::addUser(dir.filePath("b"), "ann", "same", nullptr));
    QFile a(dir.filePath("a")), b(dir.filePath("b"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_NE(a.readAll(), b.readAll());
}

TEST(UserTable, UserAddedWhileRunningCanLogOn)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("users");
    ASSERT_TRUE(UserTable::addUser(fileName, "ann", "pw", nullptr));
    UserTable users;
    ASSERT_TRUE(users.load(fileName, nullptr));
    EXPECT_FALSE(users.verify("dan", "pw2"));
    ASSERT_TRUE(UserTable::addUser(fileName, "dan", "pw2", nullptr)); // the file grows: seen as changed
    EXPECT_TRUE(users.verify("dan", "pw2"));
    EXPECT_TRUE(users.verify("ann", "pw"));
}

TEST(UserTable, BadNamesAndMalformedFilesAreRefused)
{
    QTemporaryDir dir;
    for (const QByteArray &name : {QByteArray(), QByteArray("a:b"), QByteArray("a\nb")}) {
        QString error;
        EXPECT_FALSE(UserTable::addUser(dir.filePath("users"), name, "pw", &error)) << name.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    const QByteArray malformed[] = {
        "ann:00112233\n", // no hash
        "ann:zz:" + QByteArray(64, '0') + "\n", // salt not hex
        "ann:0011:" + QByteArray(10, '0') + "\n", // hash too short
        "ann:0011:" + QByteArray(64, '0') + ":extra\n", // too many fields
    };
    for (const QByteArray &content : malformed) {
        QFile file(dir.filePath("bad"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        UserTable users;
        QString error;
        EXPECT_FALSE(users.load(dir.filePath("bad"), &error)) << content.constData();
        EXPECT_TRUE(error.contains("line 1")) << error.toStdString();
    }
    UserTable missing;
    EXPECT_FALSE(missing.load(dir.filePath("none"), nullptr));
}

TEST(UserTable, ConstantTimeComparison)
{
    EXPECT_TRUE(UserTable::equalConstantTime("abc", "abc"));
    EXPECT_FALSE(UserTable::equalConstantTime("abc", "abd"));
    EXPECT_FALSE(UserTable::equalConstantTime("abc", "ab"));
    EXPECT_TRUE(UserTable::equalConstantTime("", ""));
}

} // namespace

TEST(UserTable, OnlyAFewPasswordHashesRunAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(UserTable::addUser(dir.filePath("users"), "ann", "pw", nullptr));
    UserTable users;
    ASSERT_TRUE(users.load(dir.filePath("users"), nullptr));
    using Clock = std::chrono::steady_clock;
    // The quickest of a few single logons is what one hash costs at best. They are timed before
    // and after the crowd, so that other work on the machine slowing one side down does not
    // pass for a slower hash.
    Clock::duration single = Clock::duration::max();
    const auto timeSingles = [&] {
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            EXPECT_FALSE(users.verify("nobody", "pw"));
            single = std::min(single, Clock::now() - start);
        }
    };
    timeSingles();
    // Four times as many logons as may hash together take at least four hash times, however
    // many cores there are (with room for timer slack: three).
    constexpr int attempts = 4 * UserTable::ConcurrentHashes;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < attempts; ++i)
        threads.emplace_back([&users] { users.verify("nobody", "pw"); });
    for (std::thread &t : threads)
        t.join();
    const auto crowd = Clock::now() - start;
    timeSingles();
    EXPECT_GE(crowd, 3 * single);
}

// A crowd of logons does not queue for minutes: past a small queue they are refused at once,
// and a logon after the crowd is served again.
TEST(UserTable, LogonsPastTheHashQueueAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(UserTable::addUser(dir.filePath("users"), "ann", "pw", nullptr));
    UserTable users;
    ASSERT_TRUE(users.load(dir.filePath("users"), nullptr));
    constexpr int crowd = 4 * (UserTable::ConcurrentHashes + UserTable::MaxWaitingHashes);
    std::atomic_int accepted = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < crowd; ++i)
        threads.emplace_back([&] { accepted += users.verify("ann", "pw") ? 1 : 0; });
    for (std::thread &t : threads)
        t.join();
    EXPECT_GE(accepted, 1);
    EXPECT_LE(accepted, crowd / 2); // the queue holds a quarter of the crowd
    EXPECT_TRUE(users.verify("ann", "pw"));
}
