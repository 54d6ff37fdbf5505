#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;
class TRadioGroup;

// "Find Text": asks for the text to find and the search options. The main window keeps one
// instance for the whole run, so the history and the options carry over between searches.
// The dialog only collects the request; the find commands do the searching.
class TFindForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFindForm(QWidget *parent = nullptr);

    // The request, read by the callers after OK.
    uint8_t Origin = 0; // 0 from the cursor, 1 the entire scope
    bool WholeWords = false;
    bool CaseSensitive = false;
    uint8_t Scope = 1; // 0 global, 1 the selected method
    uint8_t Direction = 0; // 0 forward, 1 backward

    // The text to find: the text of the history box.
    QString Text() const;
    QStringList History() const;

    QComboBox *TextCB;
    TRadioGroup *rgDirection;
    TRadioGroup *rgScope;
    TRadioGroup *rgOrigin;
    QCheckBox *cbCaseSensitive;
    QCheckBox *cbWholeWords;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void btnOKClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Puts the confirmed request back into the controls.
    void ShowRequest();
};
