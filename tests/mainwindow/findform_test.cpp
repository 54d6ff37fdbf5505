/*
 * Drives the Find dialog through its own controls and reads back what the form keeps. Confirm
 * enters a text and clicks OK, which takes the choices over into the form's fields and puts the
 * text at the front of the history. Cancel leaves fields and history as the last OK left them.
 * Within a test one form gives several answers, because what carries over between them is the
 * point.
 */
#include "editors/search/view/findform.h"
#include "platform/gui/radiogroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Types Text into the box and confirms with OK.
void Confirm(TFindForm &form, const QString &text)
{
    form.TextCB->setEditText(text);
    form.btnOK->click();
}

} // namespace

TEST(FindForm, StartsWithItsCaptionsAndDefaults)
{
    TFindForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find Text"));
    EXPECT_EQ(form.rgDirection->Items(), (QStringList{"Forward", "Backward"}));
    EXPECT_EQ(form.rgScope->Items(), (QStringList{"Global", "Selected method"}));
    EXPECT_EQ(form.rgOrigin->Items(), (QStringList{"From cusor", "Entire scope"}));
    EXPECT_EQ(form.rgDirection->ItemIndex(), 0);
    EXPECT_EQ(form.rgScope->ItemIndex(), 1);
    EXPECT_EQ(form.rgOrigin->ItemIndex(), 0);
    EXPECT_TRUE(form.btnOK->isDefault());
}

TEST(FindForm, HistoryHasNoDuplicatesOrEmptyEntries)
{
    struct Case
    {
        QStringList Typed;
        QStringList History;
    };
    const Case cases[] = {
        {{"alpha", "beta", "alpha"}, {"alpha", "beta"}},
        {{"alpha", "alpha"}, {"alpha"}},
        {{"alpha", "", "beta"}, {"beta", "alpha"}},
        {{"Alpha", "alpha"}, {"alpha", "Alpha"}}, // exact comparison
        {{"", ""}, {}},
    };
    for (const Case &c : cases) {
        TFindForm form;
        // For alpha, beta, alpha the history is alpha, then beta before alpha, and the third
        // answer moves alpha back to the front instead of adding it again.
        for (const QString &text : c.Typed) {
            Confirm(form, text);
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(form.Text(), text);
        }
        EXPECT_EQ(form.History(), c.History) << c.Typed.join(',').toStdString();
    }
}

TEST(FindForm, OkTakesTheOptionsAndTheNextSearchStartsWithThem)
{
    TFindForm form;
    form.rgDirection->SetItemIndex(1);
    form.rgScope->SetItemIndex(0);
    form.rgOrigin->SetItemIndex(1);
    form.cbCaseSensitive->setChecked(true);
    form.cbWholeWords->setChecked(true);
    Confirm(form, QStringLiteral("Set"));

    EXPECT_EQ(form.Direction, 1);
    EXPECT_EQ(form.Scope, 0);
    EXPECT_EQ(form.Origin, 1);
    EXPECT_TRUE(form.CaseSensitive);
    EXPECT_TRUE(form.WholeWords);

    // The next showing presents the same choices; Cancel afterwards changes nothing.
    form.rgDirection->SetItemIndex(0);
    form.cbWholeWords->setChecked(false);
    form.TextCB->setEditText(QStringLiteral("other"));
    form.btnCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.Direction, 1);
    EXPECT_TRUE(form.WholeWords);
    EXPECT_EQ(form.History(), QStringList{QStringLiteral("Set")});
    // Cancel also puts these controls back to the accepted values.
    EXPECT_EQ(form.rgDirection->ItemIndex(), 1);
    EXPECT_TRUE(form.cbWholeWords->isChecked());
}

TEST(FindForm, CancelKeepsTheScopeTheCallerPreset)
{
    TFindForm form;
    form.rgScope->SetItemIndex(0);
    form.rgScope->setEnabled(false);
    form.btnCancel->click();
    // The scope control keeps the caller's preset through Cancel, while the Scope field still has
    // its starting value, since only OK takes it over.
    EXPECT_EQ(form.rgScope->ItemIndex(), 0);
    EXPECT_EQ(form.Scope, 1);
}

TEST(FindForm, ShowingFocusesTheTextAndExecReturnsTheAnswer)
{
    TFindForm form;
    bool focused = false;
    // exec() blocks in its own event loop, so the timer is queued first and fires while the dialog
    // is open.
    QTimer::singleShot(0, &form, [&] {
        QApplication::processEvents();
        focused = form.TextCB->hasFocus();
        Confirm(form, QStringLiteral("needle"));
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(focused);
    EXPECT_EQ(form.History(), QStringList{QStringLiteral("needle")});
}
