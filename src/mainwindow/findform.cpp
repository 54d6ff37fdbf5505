#include "mainwindow/findform.h"

#include "platform/gui/historycombo.h"
#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFindForm::TFindForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find Text"));

    TextCB = new QComboBox(this);
    TextCB->setEditable(true);
    // The history is kept by OK alone; the box must not add entries on Enter itself.
    TextCB->setInsertPolicy(QComboBox::NoInsert);
    TextCB->setCompleter(nullptr);
    TextCB->setMinimumWidth(260);
    auto *label = new QLabel(QStringLiteral("Text To Find:"), this);
    label->setBuddy(TextCB);

    rgDirection =
        new TRadioGroup(QStringLiteral(" Direction "), {QStringLiteral("Forward"), QStringLiteral("Backward")}, this);
    rgScope =
        new TRadioGroup(QStringLiteral(" Scope "), {QStringLiteral("Global"), QStringLiteral("Selected method")}, this);
    rgOrigin = new TRadioGroup(QStringLiteral(" Origin "),
                               {QStringLiteral("From cusor"), QStringLiteral("Entire scope")}, this);

    auto *options = new QGroupBox(QStringLiteral(" Options "), this);
    cbCaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), options);
    cbWholeWords = new QCheckBox(QStringLiteral("Whole words only"), options);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(cbCaseSensitive);
    optionsLayout->addWidget(cbWholeWords);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &TFindForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFindForm::reject);

    auto *textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(TextCB, 1);
    auto *grid = new QGridLayout;
    grid->addWidget(options, 0, 0);
    grid->addWidget(rgDirection, 0, 1);
    grid->addWidget(rgScope, 1, 0);
    grid->addWidget(rgOrigin, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(textRow);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    ShowRequest();
}

QString TFindForm::Text() const { return TextCB->currentText(); }

QStringList TFindForm::History() const
{
    QStringList items;
    for (int i = 0; i < TextCB->count(); ++i)
        items << TextCB->itemText(i);
    return items;
}

void TFindForm::ShowRequest()
{
    rgOrigin->SetItemIndex(Origin);
    rgScope->SetItemIndex(Scope);
    rgDirection->SetItemIndex(Direction);
    cbCaseSensitive->setChecked(CaseSensitive);
    cbWholeWords->setChecked(WholeWords);
}

void TFindForm::btnOKClick()
{
    PutFirstInHistory(TextCB, TextCB->currentText());
    Origin = uint8_t(qMax(0, rgOrigin->ItemIndex()));
    WholeWords = cbWholeWords->isChecked();
    CaseSensitive = cbCaseSensitive->isChecked();
    Scope = uint8_t(qMax(0, rgScope->ItemIndex()));
    Direction = uint8_t(qMax(0, rgDirection->ItemIndex()));
    accept();
}

void TFindForm::reject()
{
    // Cancel changes nothing: the next showing offers the last confirmed choices again.
    // The scope group is left alone because callers preset it before showing.
    const int scope = rgScope->ItemIndex();
    ShowRequest();
    rgScope->SetItemIndex(scope);
    QDialog::reject();
}

void TFindForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TextCB->setFocus();
    TextCB->lineEdit()->selectAll();
}
