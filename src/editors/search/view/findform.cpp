/*
 * Builds the find dialog around option widgets that come from its base class, adding a history box
 * for the text and ending as accepted once the request is stored.
 */
#include "editors/search/view/findform.h"

#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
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

    LayOut(texts, options, {btnOK, btnCancel});

    ShowRequest();
}

void TFindForm::btnOKClick()
{
    // The fields are read before the dialog ends, so a caller that sees Accepted finds the new
    // request.
    TakeRequest();
    accept();
}
