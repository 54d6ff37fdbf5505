#pragma once

#include <QDialog>
#include <cstdint>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class TRadioGroup;

// What the find and replace dialogs share: the text to find with its history, the direction,
// scope and origin groups, the case and whole-word options and OK and Cancel. The search area
// keeps one instance of each dialog for the whole run, so histories and choices carry over.
class TSearchOptionsForm : public QDialog
{
    Q_OBJECT
public:
    // The request, read by the callers after OK.
    uint8_t Origin = 0; // 0 from the cursor, 1 the entire scope
    bool WholeWords = false;
    bool CaseSensitive = false;
    uint8_t Scope = 1; // 0 global, 1 the selected method
    uint8_t Direction = 0; // 0 forward, 1 backward

    // The text to find: the text of the history box.
    QString Text() const;
    QStringList History() const;

    // Presets the scope group (the caller's rule) and whether it can be changed, then runs the
    // dialog with Run; the group is free again afterwards.
    int RunWithScope(int scope, bool fixed, const std::function<int(QDialog *)> &run);
    // Runs the dialog with the scope and origin groups disabled (a search where neither applies).
    int RunWithoutScope(const std::function<int(QDialog *)> &run);

    QComboBox *TextCB;
    TRadioGroup *rgDirection;
    TRadioGroup *rgScope;
    TRadioGroup *rgOrigin;
    QCheckBox *cbCaseSensitive;
    QCheckBox *cbWholeWords;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void reject() override;

protected:
    TSearchOptionsForm(const QString &caption, QWidget *parent);
    // The dialog's layout: the text boxes, the options beside the direction, the scope beside
    // the origin, and the buttons at the bottom right.
    void LayOut(QGridLayout *texts, QWidget *options, const QList<QPushButton *> &buttons);
    // A labelled history box in the grid's row.
    QComboBox *AddHistoryBox(const QString &caption, QGridLayout *grid, int row);
    // The controls' choices into the request (OK).
    virtual void TakeRequest();
    // The request back into the controls (at start and on Cancel).
    virtual void ShowRequest();
    void showEvent(QShowEvent *event) override;
};
