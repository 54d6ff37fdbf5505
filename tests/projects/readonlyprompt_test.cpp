// The question before an export overwrites a local file.
#include "projects/readonlyprompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ExeOwner;

// The file's mode bits (owner, group, others), without what the current user may do.
QFileDevice::Permissions Mode(const QString &path)
{
    return QFile::permissions(path)
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

QString WriteFile(const QTemporaryDir &dir, const char *name, QFileDevice::Permissions permissions)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    EXPECT_TRUE(QFile::setPermissions(path, permissions));
    return path;
}

} // namespace

TEST(ReadOnlyPrompt, OnlyAReadOnlyFileIsAskedAboutAndYesClearsOnlyItsMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList questions;
    bool answer = false;
    const auto ask = [&](const QString &question) {
        questions << question;
        return answer;
    };

    // A file that is not there, and a writable one: nothing is asked.
    EXPECT_TRUE(ConfirmOverwriteReadOnly(dir.filePath(QStringLiteral("missing.xml")), ask));
    const QString writable = WriteFile(dir, "writable.xml", kReadOnly | QFileDevice::WriteOwner);
    EXPECT_TRUE(ConfirmOverwriteReadOnly(writable, ask));
    EXPECT_TRUE(questions.isEmpty());

    // No keeps the file as it was.
    const QString locked = WriteFile(dir, "locked.xml", kReadOnly);
    EXPECT_FALSE(ConfirmOverwriteReadOnly(locked, ask));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), QStringLiteral("File '%1' marked as\r\nread-only. Overwrite it anyway?").arg(locked));
    EXPECT_EQ(Mode(locked), kReadOnly);

    // Yes makes it writable; the other permissions stay.
    answer = true;
    EXPECT_TRUE(ConfirmOverwriteReadOnly(locked, ask));
    EXPECT_EQ(Mode(locked), kReadOnly | QFileDevice::WriteOwner);
    EXPECT_EQ(questions.size(), 2);
}
