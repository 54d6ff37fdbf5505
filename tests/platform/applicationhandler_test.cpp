/*
 * Runs callables through TKestrinApplication::Guarded and checks where their exceptions end up.
 * User errors become a plain box holding just their message; any other exception tested here goes
 * to TCrashHandler, which leaves a report file and a critical box naming it. The fixture records
 * each box through a responder and sends reports to a temporary state folder, so the tests can
 * count both. Responder and handlers are set by static calls and outlive a test, so TearDown
 * clears them.
 */
#include "platform/gui/applicationhandler.h"

#include "connection/cacheobjecterror.h"
#include "listcodec/tolvanerror.h"
#include "platform/crashhandler.h"
#include "platform/gui/messageboxes.h"

#include "support/scopedenvdir.h"
#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Boxes are recorded instead of shown; crash reports go to a temporary folder.
class ApplicationHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        QGuiApplication::setApplicationDisplayName("Kestrin");
        // The responder captures this fixture, so it must be removed before the fixture is
        // destroyed.
        SetMessageBoxResponder([this](QMessageBox &box) {
            boxes << QStringList{box.windowTitle(), box.text()};
            icons << box.icon();
            return int(QMessageBox::Ok);
        });
        TKestrinApplication::InstallExceptionHandling();
    }
    void TearDown() override
    {
        TCrashHandler::SetExceptionHandler({});
        TCrashHandler::SetReportShower({});
        SetMessageBoxResponder({});
        QGuiApplication::setApplicationDisplayName(QString());
    }
    int ReportCount() const
    {
        return int(QDir(dir.path() + "/Tolvan Developer").entryList({"crash-*.txt"}, QDir::Files).size());
    }

    testsupport::ScopedEnvDir dir{"XDG_STATE_HOME"};
    QList<QStringList> boxes;
    QList<QMessageBox::Icon> icons;
};

TEST_F(ApplicationHandlerTest, UserErrorsShowTheirMessageAndTheProgramGoesOn)
{
    const std::function<void()> throwers[] = {
        [] { throw ETolvanUserError("Unknown routine extension: ABC.mac"); },
        [] { throw ECacheObjectError("Class User.Person does not exist"); },
        [] { throw ETolvanException("Server does not response."); },
    };
    // The callable would return true, so a false result can only come from the exception path.
    for (const auto &thrower : throwers)
        EXPECT_FALSE(TKestrinApplication::Guarded([&] {
            thrower();
            return true;
        }));

    const QList<QStringList> expected = {
        {"Kestrin", "Unknown routine extension: ABC.mac"},
        {"Kestrin", "Class User.Person does not exist"},
        {"Kestrin", "Server does not response."},
    };
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(icons, QList<QMessageBox::Icon>(3, QMessageBox::NoIcon)); // a plain box
    EXPECT_EQ(ReportCount(), 0);
}

TEST_F(ApplicationHandlerTest, OtherExceptionsGoToTheCrashHandler)
{
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_FALSE(TKestrinApplication::Guarded([]() -> bool { throw std::out_of_range("index 7"); }));
    EXPECT_EQ(ReportCount(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0][1].contains("std::out_of_range: index 7")) << boxes[0][1].toStdString();
    EXPECT_TRUE(boxes[0][1].contains(dir.path() + "/Tolvan Developer/crash-")) << boxes[0][1].toStdString();
    EXPECT_EQ(icons[0], QMessageBox::Critical);

    // A delivery that does not throw passes its own result through untouched.
    EXPECT_TRUE(TKestrinApplication::Guarded([] { return true; }));
    EXPECT_EQ(boxes.size(), 1);
}

} // namespace
