/*
 * Hands exceptions, a fatal signal and a terminate to TCrashHandler and checks what is asked,
 * written and shown. HandleException asks the registered handler first; true from it ends the
 * matter, otherwise a report file is written and the shower gets its path and details. The fatal
 * cases run in child processes, which write into the folder that the parent then reads.
 */
#include "platform/crashhandler.h"

#include "support/scopedenvdir.h"
#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Reports go to a temporary XDG_STATE_HOME; the registered handler and shower are reset after
// every test.
class CrashHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        TCrashHandler::SetExceptionHandler({});
        TCrashHandler::SetReportShower({});
    }
    QStringList Reports() const
    {
        return QDir(dir.path() + "/Tolvan Developer").entryList({"crash-*.txt"}, QDir::Files);
    }
    QString ReportText(const QString &name) const
    {
        QFile file(dir.path() + "/Tolvan Developer/" + name);
        // An unreadable file gives an empty string, which makes the text checks of the caller
        // fail.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    testsupport::ScopedEnvDir dir{"XDG_STATE_HOME"};
};

struct Marked : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

TEST_F(CrashHandlerTest, HandlerSeesExceptionFirstAndWhatItLeavesIsReported)
{
    QStringList seen;
    TCrashHandler::SetExceptionHandler([&](std::exception_ptr e) {
        try {
            // An exception_ptr gives no direct access to its object, so the handler rethrows it
            // and sorts by catch clause.
            std::rethrow_exception(e);
        } catch (const Marked &m) {
            seen << m.what();
            return true;
        } catch (...) {
            seen << "other";
            return false;
        }
    });
    QString shownPath, shownDetails;
    TCrashHandler::SetReportShower([&](const QString &path, const QString &details) {
        shownPath = path;
        shownDetails = details;
    });

    EXPECT_TRUE(TCrashHandler::HandleException(std::make_exception_ptr(Marked("for the user"))));
    EXPECT_TRUE(Reports().isEmpty());
    EXPECT_TRUE(shownPath.isEmpty());

    EXPECT_FALSE(TCrashHandler::HandleException(std::make_exception_ptr(std::logic_error("broken invariant"))));
    EXPECT_EQ(seen, QStringList({"for the user", "other"}));
    const QStringList reports = Reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(shownPath, dir.path() + "/Tolvan Developer/" + reports[0]);
    // The details are the type name, a colon and what().
    EXPECT_EQ(shownDetails, "std::logic_error: broken invariant");
    const QString text = ReportText(reports[0]);
    EXPECT_TRUE(text.contains("Reason: unhandled exception")) << text.toStdString();
    EXPECT_TRUE(text.contains("std::logic_error: broken invariant")) << text.toStdString();
    // Neither the group nor other users may read a report.
    EXPECT_EQ(QFile(shownPath).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(CrashHandlerTest, FailingHandlerOrNonStandardExceptionIsStillReported)
{
    // A handler that throws counts as one that did not take the exception, and the report names
    // the original, not the handler's own error.
    TCrashHandler::SetExceptionHandler([](std::exception_ptr) -> bool { throw std::runtime_error("handler broke"); });
    QStringList shown;
    TCrashHandler::SetReportShower([&](const QString &, const QString &details) { shown << details; });
    EXPECT_FALSE(TCrashHandler::HandleException(std::make_exception_ptr(std::runtime_error("original"))));
    EXPECT_FALSE(TCrashHandler::HandleException(std::make_exception_ptr(42)));
    // A null pointer also returns false but leaves no trace: three calls give two reports and two
    // showings. An int has no what(), so its details are the bare type name.
    EXPECT_FALSE(TCrashHandler::HandleException(nullptr));
    EXPECT_EQ(shown, QStringList({"std::runtime_error: original", "int"}));
    EXPECT_EQ(Reports().size(), 2);
}

void ThrowOut() { throw std::runtime_error("escaped to terminate"); }
// An exception that tries to leave a noexcept function makes the runtime call std::terminate.
void NoThrowCaller() noexcept { ThrowOut(); }

TEST_F(CrashHandlerTest, FatalSignalAndTerminateWriteReportsAndEndTheProcess)
{
    // The fast style forks, so the child keeps this fixture's folder and the parent finds the
    // report there.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Install runs inside the statement and so changes only the child. The child must still die of
    // the signal itself after writing its report.
    EXPECT_EXIT(
        {
            TCrashHandler::Install();
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "a crash report was written to");
    QStringList reports = Reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(ReportText(reports[0]).contains("fatal signal SIGSEGV")) << ReportText(reports[0]).toStdString();
    // The first report is removed so that the next count starts from zero.
    QFile::remove(dir.path() + "/Tolvan Developer/" + reports[0]);

    EXPECT_EXIT(
        {
            TCrashHandler::Install();
            NoThrowCaller();
        },
        ::testing::KilledBySignal(SIGABRT), "a crash report was written to");
    reports = Reports();
    ASSERT_EQ(reports.size(), 1); // one report: abort() after it does not write a second
    const QString text = ReportText(reports[0]);
    EXPECT_TRUE(text.contains("std::runtime_error: escaped to terminate")) << text.toStdString();
    EXPECT_TRUE(text.contains("the program ends")) << text.toStdString();
}

} // namespace
