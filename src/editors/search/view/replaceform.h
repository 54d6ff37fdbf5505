#pragma once

#include "editors/search/view/searchoptionsform.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

// "Replace Text": the text to find, its replacement and the search options. OK asks for one
// replacement, "Replace All" for every match.
class TReplaceForm : public TSearchOptionsForm
{
    Q_OBJECT
public:
    // exec() answers Accepted for OK and ReplaceAllResult for "Replace All".
    static constexpr int ReplaceAllResult = 2;
    static constexpr int HelpContext = 1066;

    explicit TReplaceForm(QWidget *parent = nullptr);

    bool PromptOnReplace = true;
    bool ReplaceAll = false;

    QString Replacement() const;

    QComboBox *ReplaceCB;
    QCheckBox *cbPrompt;
    QPushButton *btnReplaceAll;
    QPushButton *btnHelp;

    // Shows the dialog's help topic; unset: the Help button does nothing.
    std::function<void(int context)> ShowHelp;

public slots:
    // OK (all false) and Replace All (all true).
    void btnOKClick(bool all);

protected:
    void TakeRequest() override;
    void ShowRequest() override;
};
