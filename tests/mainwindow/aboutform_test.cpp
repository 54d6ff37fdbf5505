// The About box: its version line, the credits typed for with Alt held, and OK, which stops a
// rolling credit list before it closes the box.
#include "mainwindow/aboutform.h"
#include "mainwindow/mainform.h"
#include "platform/buildinfo.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "support/wirescript.h"

// VersionLine looks values up by key rather than by position: the second case swaps the two
// entries and still reads 2 as the version and 2.0 as the build. With no entries the fixed words
// remain.
TEST(AboutForm, VersionLineAndCompanyComeFromTheVersionInformation)
{
    const struct
    {
        QStringList info;
        const char *line;
    } cases[] = {
        {{"ProductVersion=1.4", "FileVersion=1.4.0.212"}, "Version 1.4 (Build 1.4.0.212)"},
        {{"FileVersion=2.0", "ProductVersion=2"}, "Version 2 (Build 2.0)"},
        {{}, "Version  (Build )"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TAboutForm::VersionLine(c.info), QString::fromLatin1(c.line));

    // Both values are application-wide and the form is expected to show them, so they are set
    // before it is built; they stay set afterwards.
    QCoreApplication::setApplicationVersion("3.1");
    QCoreApplication::setOrganizationName("Tolvan Developer");
    TAboutForm about;
    about.show();
    EXPECT_EQ(about.windowTitle(), "Tolvan Developer");
    EXPECT_EQ(about.lblVersion->text(), "Version 3.1 (Build " + KestrinBuild() + ")");
    EXPECT_FALSE(KestrinBuild().isEmpty());
    EXPECT_FALSE(KestrinVersion().isEmpty());
    EXPECT_TRUE(about.Idle());
    about.hide();
}

TEST(AboutForm, TypedWordsRollTheCreditsAndOkStopsThemFirst)
{
    const struct
    {
        const char *typed;
        bool withAlt;
        bool rolls;
    } cases[] = {
        {"TEAM", true, true},  {"DEVELOPERS", true, true}, {"TEAM", false, false},
        {"TEAK", true, false}, {"DEVELOPER", true, false},
    };
    // A new form for each case keeps letters typed in one from completing a word in the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TAboutForm about;
        about.show();
        // The key code is the letter's distance from A, so 'T', 19 places on, gives Qt::Key_A +
        // 19, which is Qt::Key_T. This holds for capital letters only.
        for (const char *p = c.typed; *p; ++p)
            about.Button1KeyUp(Qt::Key_A + (*p - 'A'), c.withAlt ? Qt::AltModifier : Qt::NoModifier, QString());
        EXPECT_EQ(!about.Idle(), c.rolls);
        if (!c.rolls) {
            about.hide();
            continue;
        }
        // The credits move up from the bottom.
        const int start = about.CreditsY();
        // Widget coordinates grow downwards, so a smaller value means the lines have moved up.
        EXPECT_TRUE(testsupport::SpinUntil([&] { return about.CreditsY() < start; }));
        // OK during the roll stops it and leaves the box open; the next OK closes it.
        about.OKButton->click();
        EXPECT_TRUE(about.isVisible());
        EXPECT_TRUE(about.Idle());
        about.OKButton->click();
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

TEST(AboutForm, KeyWithoutAltClearsWhatWasTyped)
{
    TAboutForm about;
    about.Button1KeyUp(Qt::Key_T, Qt::AltModifier, QString());
    about.Button1KeyUp(Qt::Key_E, Qt::AltModifier, QString());
    EXPECT_EQ(about.Typed(), "TE");
    // The key is a letter like the others; the missing Alt is what empties the buffer.
    about.Button1KeyUp(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(about.Typed(), "");
    EXPECT_EQ(TAboutForm::CreditLines().first(), "Tolvan Developer Staff:");
    EXPECT_EQ(TAboutForm::CreditLines().last(), "Dorvel Soft");
}
