/*
 * Creates the controls common to the find and replace dialogs and moves a search request between
 * them and plain fields. The constructor makes the controls without placing them; a derived dialog
 * has to set TextCB and call LayOut before it is shown, since the text methods and showEvent use
 * TextCB without a test. TakeRequest copies the controls into the fields and ShowRequest copies
 * them back, so the fields keep the last taken choices while the user changes the controls.
 */
#include "editors/search/view/searchoptionsform.h"

#include "platform/gui/historycombo.h"
#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSearchOptionsForm::TSearchOptionsForm(const QString &caption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    // The order of the captions is the stored value: Forward is 0 and Backward 1, and the two
    // groups below count the same way. Reordering them changes what a request means.
    rgDirection =
        new TRadioGroup(QStringLiteral(" Direction "), {QStringLiteral("Forward"), QStringLiteral("Backward")}, this);
    rgScope =
        new TRadioGroup(QStringLiteral(" Scope "), {QStringLiteral("Global"), QStringLiteral("Selected method")}, this);
    rgOrigin = new TRadioGroup(QStringLiteral(" Origin "),
                               {QStringLiteral("From cusor"), QStringLiteral("Entire scope")}, this);
    cbCaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), this);
    cbWholeWords = new QCheckBox(QStringLiteral("Whole words only"), this);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(btnCancel, &QPushButton::clicked, this, &TSearchOptionsForm::reject);
}

QComboBox *TSearchOptionsForm::AddHistoryBox(const QString &caption, QGridLayout *grid, int row)
{
    auto *box = new QComboBox(this);
    box->setEditable(true);
    // The history is kept by OK alone; the box must not add entries on Enter itself.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer the box does not finish typed text from an older entry: "abc" stays
    // "abc" even when "abcdef" is in the history.
    box->setCompleter(nullptr);
    box->setMinimumWidth(260);
    auto *label = new QLabel(caption, this);
    label->setBuddy(box);
    box->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

void TSearchOptionsForm::LayOut(QGridLayout *texts, QWidget *options, const QList<QPushButton *> &buttons)
{
    auto *grid = new QGridLayout;
    grid->addWidget(options, 0, 0);
    grid->addWidget(rgDirection, 0, 1);
    grid->addWidget(rgScope, 1, 0);
    grid->addWidget(rgOrigin, 1, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(texts);
    layout->addLayout(grid);
    layout->addLayout(row);
}

QString TSearchOptionsForm::Text() const { return TextCB->currentText(); }

QStringList TSearchOptionsForm::History() const
{
    QStringList items;
    for (int i = 0; i < TextCB->count(); ++i)
        items << TextCB->itemText(i);
    return items;
}

int TSearchOptionsForm::RunWithScope(int scope, bool fixed, const std::function<int(QDialog *)> &run)
{
    // The preset comes before the run, and a disabled group still holds its index, so a fixed
    // scope is read like a chosen one.
    rgScope->SetItemIndex(scope);
    rgScope->setEnabled(!fixed);
    const int result = run(this);
    rgScope->setEnabled(true);
    return result;
}

int TSearchOptionsForm::RunWithoutScope(const std::function<int(QDialog *)> &run)
{
    rgScope->setEnabled(false);
    rgOrigin->setEnabled(false);
    const int result = run(this);
    rgScope->setEnabled(true);
    rgOrigin->setEnabled(true);
    return result;
}

void TSearchOptionsForm::TakeRequest()
{
    PutFirstInHistory(TextCB, TextCB->currentText());
    // The lower bound matters because the fields are unsigned: an index of -1 would wrap to 255,
    // and here becomes 0.
    Origin = uint8_t(qMax(0, rgOrigin->ItemIndex()));
    WholeWords = cbWholeWords->isChecked();
    CaseSensitive = cbCaseSensitive->isChecked();
    Scope = uint8_t(qMax(0, rgScope->ItemIndex()));
    Direction = uint8_t(qMax(0, rgDirection->ItemIndex()));
}

void TSearchOptionsForm::ShowRequest()
{
    rgOrigin->SetItemIndex(Origin);
    rgScope->SetItemIndex(Scope);
    rgDirection->SetItemIndex(Direction);
    cbCaseSensitive->setChecked(CaseSensitive);
    cbWholeWords->setChecked(WholeWords);
}

void TSearchOptionsForm::reject()
{
    // Cancel changes nothing: the next showing offers the last confirmed choices again.
    // The scope group is left alone because callers preset it before showing.
    const int scope = rgScope->ItemIndex();
    // This also overwrites the scope: with Scope 1 stored and 0 preset, the group goes to 1 here
    // and back to 0 on the next line.
    ShowRequest();
    rgScope->SetItemIndex(scope);
    QDialog::reject();
}

void TSearchOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TextCB->setFocus();
    // With the old text selected, typing replaces it at once.
    TextCB->lineEdit()->selectAll();
}
