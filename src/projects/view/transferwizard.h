#pragma once
// The frame both project transfer wizards share: a stack of ten pages (one per step, see
// transferwizardsteps.h) with "<< &Back", "&Next >>" and "&Cancel" under it, and the six
// selection pages, each a list with "Select All" and "Deselect All". The picture list has no
// check boxes: its rows are all chosen or all left out, through the two buttons.
#include "projects/transferwizardsteps.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;

class TTransferWizard : public QDialog
{
    Q_OBJECT
public:
    int Step() const { return FStep; }
    QPushButton *BackButton() const { return btnBack; }
    QPushButton *NextButton() const { return btnNext; }
    QPushButton *CancelButton() const { return btnCancel; }
    // The list of a selection step (StepClasses .. StepPictures).
    QTreeWidget *SelectionList(int step) const;
    // The chosen rows' captions (first column), in row order.
    QList<QByteArray> Chosen(int step) const;

protected:
    TTransferWizard(const QString &caption, const QString &verb, QWidget *parent);
    // Adds a page for step (in step order); the caller fills its layout.
    QVBoxLayout *AddPage(const QString &name, const QString &text);
    // Adds the selection page of step with its list's columns.
    void AddSelectionPage(const QString &name, const QString &text, const QString &listName,
                          const QStringList &columns);
    // The file row: the label, the name edit (FFileName, "edtFileName") and the browse button
    // ("sbSelectFile"), which it returns.
    QToolButton *AddFileRow(QVBoxLayout *layout, const QString &label, const QString &what);
    // A read-only memo and a progress bar (0 to 100), named for screen readers.
    static QPlainTextEdit *AddMemo(QVBoxLayout *layout, const QString &name, const QString &accessible);
    static QProgressBar *AddProgressBar(QVBoxLayout *layout, const QString &accessible);
    // Replaces a selection list's rows: one chosen row per entry (columns split at '=' when the
    // list has two columns).
    void FillList(int step, const QList<QByteArray> &rows);
    TSelectionSizes Sizes() const;
    // Shows step and updates the buttons; the page action runs only when forward is set.
    void ShowStep(int step, bool forward);
    virtual bool WithoutData() const { return false; }
    // Next on the current step: False keeps the wizard where it is.
    virtual bool CanLeave(int step) { (void)step; return true; }
    virtual void PageAction(int step) { (void)step; }
    // Back on every step but the first (and the progress step unless FBackOnProgress); Next on
    // every step but the last, and on the file step only while FFileName holds a name.
    virtual void UpdateButtons();
    // Cancel is captioned "Cancel" and the first step is shown.
    void showEvent(QShowEvent *event) override;
    void reject() override;
    void Finish();
    // The last button's caption and accessible name: "Cancel" while the wizard runs, "Exit" after.
    void SetCancelCaption(const QString &caption);
    static QString SummaryText(const QByteArray &projectName, const QList<QList<QByteArray>> &lists,
                               const QString &verb);

    QStackedWidget *FPages = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;
    QString FVerb;
    QLineEdit *FFileName = nullptr;
    bool FBackOnProgress = false;
    bool FPicturesChosen = true;

private:
    void Next();
    void Back();
    int FStep = 0;
    QTreeWidget *FLists[6] = {};
};

#include "connection/notifier.h"
#include <functional>

// The notifier a wizard hands to its engine while the import or export runs: statuses and
// progress go to the wizard's own controls, questions to message boxes.
class TWizardNotifier : public TNotifier
{
public:
    std::function<void(const QString &)> OnStatus;
    std::function<void(int)> OnProgress;
    void message(const QString &text) override;
    bool ask(const QString &question) override;
    void status(const QString &text) override;
    void progressBegin() override {}
    void progressSet(int percent) override;
    void progressEnd() override {}
};
