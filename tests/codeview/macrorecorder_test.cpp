// The keyboard macro, offscreen: recorded in one editor by its keys, played into another, with
// the state the status bar shows.
#include "editors/codetext/view/macrorecorder.h"

#include "platform/gui/codeeditor.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(MacroRecorder, RecordsByItsKeysAndPlaysIntoAnotherEditor)
{
    QWidget window;
    auto *first = new TCodeEditor(&window);
    auto *second = new TCodeEditor(&window);
    first->setGeometry(0, 0, 300, 100);
    second->setGeometry(0, 100, 300, 100);
    TMacroRecorder recorder;
    recorder.Attach(first);
    recorder.Attach(second);
    // What the status bar is told: each state as it changes.
    QList<TMacroRecorder::TState> states;
    QObject::connect(&recorder, &TMacroRecorder::StateChanged, [&](TMacroRecorder::TState s) { states << s; });
    const auto shown = [&states] { return states.isEmpty() ? QString() : TMacroRecorder::StateText(states.last()); };
    window.show();
    QApplication::setActiveWindow(&window);

    // Playing with nothing recorded does nothing.
    second->setFocus();
    QTest::keyClick(second, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(second->text().isEmpty());

    first->setFocus();
    QTest::keyClick(first, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder.State(), TMacroRecorder::Recording);
    EXPECT_EQ(shown(), QStringLiteral("Recording"));
    QTest::keyClicks(first, QStringLiteral("ab"));
    EXPECT_EQ(shown(), QStringLiteral("Recording")) << "typing keeps the recording on";
    QTest::keyClick(first, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder.State(), TMacroRecorder::Stopped);
    EXPECT_EQ(shown(), QStringLiteral("Ready"));
    EXPECT_EQ(first->text(), QStringLiteral("ab")) << "the keys themselves reach no text";
    EXPECT_TRUE(recorder.HasMacro());

    // Each play runs as Playing and ends Ready; it never records.
    second->setFocus();
    for (const char *text : {"ab", "abab"}) {
        states.clear();
        QTest::keyClick(second, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(second->text(), QString::fromLatin1(text));
        EXPECT_TRUE(states.contains(TMacroRecorder::Playing));
        EXPECT_FALSE(states.contains(TMacroRecorder::Recording));
        EXPECT_EQ(recorder.State(), TMacroRecorder::Stopped);
        EXPECT_EQ(shown(), QStringLiteral("Ready"));
    }
}
