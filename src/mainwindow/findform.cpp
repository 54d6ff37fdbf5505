/*
 * Arranges the Find Text dialog's text box, option groups and buttons, loads the request into
 * them, and on OK takes the request back from the controls before closing.
 */
#include "mainwindow/findform.h"

#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFindForm::TFindForm(QWidget *parent) : TSearchOptionsForm(QStringLiteral("Find Text"), parent)
{
    auto *texts = new QGridLayout;
    TextCB = AddHistoryBox(QStringLiteral("Text To Find:"), texts, 0);

    auto *options = new QGroupBox(QStringLiteral(" Options "), this);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(cbCaseSensitive);
    optionsLayout->addWidget(cbWholeWords);
    connect(btnOK, &QPushButton::clicked, this, &TFindForm::btnOKClick);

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
    layout->addLayout(texts);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Comes after TextCB is created, so that the request is put into a complete set of controls.
    ShowRequest();
}

void TFindForm::btnOKClick()
{
    // Must precede accept(): callers read the request once the dialog has closed with OK, and
    // would otherwise get the previous one.
    TakeRequest();
    accept();
}
