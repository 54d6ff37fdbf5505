/*
 * Extends the common search dialog with a replacement text, a prompt option and a second accepting
 * button. Both accepting buttons go through one slot, which stores the request and then ends the
 * dialog with a result that tells one replacement from all. Loading and storing the fields extend
 * the base class steps, so the prompt setting travels with the others.
 */
#include "editors/search/view/replaceform.h"

#include "platform/gui/historycombo.h"
#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TReplaceForm::TReplaceForm(QWidget *parent) : TSearchOptionsForm(QStringLiteral("Replace Text"), parent)
{
    // The entire scope and the global scope at start; the question before each replacement.
    Origin = 1;
    Scope = 0;
    auto *texts = new QGridLayout;
    TextCB = AddHistoryBox(QStringLiteral("Text To Find:"), texts, 0);
    ReplaceCB = AddHistoryBox(QStringLiteral("Replace With:"), texts, 1);
    rgDirection->setTitle(QStringLiteral("Direction"));

    auto *options = new QGroupBox(QStringLiteral(" Options "), this);
    cbPrompt = new QCheckBox(QStringLiteral("Promt on replace"), options);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(cbCaseSensitive);
    optionsLayout->addWidget(cbWholeWords);
    optionsLayout->addWidget(cbPrompt);

    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(false); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { btnOKClick(true); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(HelpContext);
    });

    LayOut(texts, options, {btnOK, btnReplaceAll, btnCancel, btnHelp});
    // Comes last because it writes to cbPrompt, which must exist by then.
    ShowRequest();
}

QString TReplaceForm::Replacement() const { return ReplaceCB->currentText(); }

void TReplaceForm::TakeRequest()
{
    TSearchOptionsForm::TakeRequest();
    PutFirstInHistory(ReplaceCB, ReplaceCB->currentText());
    PromptOnReplace = cbPrompt->isChecked();
}

void TReplaceForm::ShowRequest()
{
    TSearchOptionsForm::ShowRequest();
    cbPrompt->setChecked(PromptOnReplace);
}

void TReplaceForm::btnOKClick(bool all)
{
    TakeRequest();
    ReplaceAll = all;
    // Replace All ends with 2, while Qt uses 1 for Accepted and 0 for Rejected, so a caller has to
    // accept two different results.
    done(all ? ReplaceAllResult : int(QDialog::Accepted));
}
