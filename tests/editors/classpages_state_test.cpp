// The pages' changed mark, filling, applying and leaving, without a window.

#include "editors/classpages/panestate.h"
#include "listcodec/tolvanerror.h"

#include <gtest/gtest.h>

TEST(PaneState, FillingIsNoEditAndARefusedApplyKeepsTheEdits)
{
    TPaneState pane;
    // The callback stands for loading the controls. A change reported meanwhile must return false
    // and leave the pane unmarked, or showing a member would count as editing it.
    pane.Fill([&] {
        EXPECT_TRUE(pane.Filling());
        EXPECT_FALSE(pane.ValueChanged()); // the controls' change events while filling
    });
    EXPECT_FALSE(pane.Filling());
    EXPECT_FALSE(pane.PaneChanged());

    EXPECT_TRUE(pane.ValueChanged());
    // The exception has to reach the caller, with the applying phase ended and the mark from the
    // ValueChanged call above still set.
    EXPECT_THROW(pane.Apply([&] {
        EXPECT_TRUE(pane.Applying());
        throw ETolvanUserError("refused");
    }),
                 ETolvanUserError);
    EXPECT_FALSE(pane.Applying()); // the activation check may run again
    EXPECT_TRUE(pane.PaneChanged());

    pane.Apply([] {});
    EXPECT_FALSE(pane.PaneChanged());

    // A fill that raises still ends the filling phase.
    EXPECT_THROW(pane.Fill([] { throw ETolvanUserError("x"); }), ETolvanUserError);
    EXPECT_FALSE(pane.Filling());
}

TEST(PaneState, LeavingWithEditsAsksThreeWays)
{
    using A = TPaneState::TAnswer;
    // One row gives the pane's state, the user's answer and the outcome. In "no edits" the answer
    // is Yes, yet nothing may run; in "setting off" it is Cancel, so asking after all would forbid
    // leaving.
    struct Case
    {
        const char *name;
        bool changed;
        bool askFirst;
        A answer;
        bool applyRefuses;
        bool allowed;
        QString expected; // what ran: a(sk) y(apply) n(discard) e(rror)
    };
    const Case cases[] = {
        {"no edits", false, true, A::Yes, false, true, ""},
        {"yes applies", true, true, A::Yes, false, true, "ay"},
        {"no discards", true, true, A::No, false, true, "an"},
        {"cancel stays", true, true, A::Cancel, false, false, "a"},
        {"setting off applies unasked", true, false, A::Cancel, false, true, "y"},
        {"a refused apply is shown and keeps the edits", true, true, A::Yes, true, false, "aye"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPaneState pane;
        pane.SetPaneChanged(c.changed);
        QString ran;
        const bool allowed = pane.Leave(
            c.askFirst,
            [&] {
                ran += 'a';
                return c.answer;
            },
            [&] {
                // Noted before the throw, so a refused apply still leaves its letter: asking,
                // applying and showing the error give "aye".
                ran += 'y';
                if (c.applyRefuses)
                    throw ETolvanUserError("Property with the same name already exists!");
            },
            [&] { ran += 'n'; },
            [&](const QString &message) {
                ran += 'e';
                EXPECT_EQ(message, "Property with the same name already exists!");
            });
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(ran, c.expected);
        // Leave must not clear the mark when the apply fails, or the edits would be lost on the
        // next try.
        if (c.applyRefuses) {
            EXPECT_TRUE(pane.PaneChanged());
        }
    }
}
