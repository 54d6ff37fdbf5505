/*
 * Builds and drives a step-by-step dialog for moving parts of a project, where a subclass supplies
 * the pages and the work done on them. Pages are added in step order, because a page's index in
 * the stack is also its step number. Next and Back ask the step functions for the target step,
 * passing the row counts of the selection lists, and ShowStep then shows it, running the page
 * action only on the way forward. UpdateButtons derives the Back and Next states from FStep,
 * FFileName and FBackOnProgress. The cancel button's caption doubles as state: once it reads
 * "Exit", reject closes without a question.
 */
#include "projects/view/transferwizard.h"

#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TTransferWizard::TTransferWizard(const QString &caption, const QString &verb, QWidget *parent)
    : QDialog(parent), FVerb(verb)
{
    setWindowTitle(caption);
    setAccessibleName(caption);
    auto *layout = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("Notebook"));
    layout->addWidget(FPages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const char *name, const QString &text, const QString &accessible) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(accessible);
        // Push buttons in a QDialog are auto-default, so a focused Back or Cancel would take over
        // the Enter key. With this off, Enter stays with Next, the explicit default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnBack = button("btnBack", QStringLiteral("<< &Back"), QStringLiteral("Back"));
    btnNext = button("btnNext", QStringLiteral("&Next >>"), QStringLiteral("Next"));
    btnCancel = button("btnCancel", QStringLiteral("&Cancel"), QStringLiteral("Cancel"));
    btnNext->setDefault(true);
    layout->addLayout(buttons);
    connect(btnNext, &QPushButton::clicked, this, &TTransferWizard::Next);
    connect(btnBack, &QPushButton::clicked, this, &TTransferWizard::Back);
    // reject is virtual and QDialog also calls it for Escape, so the key and this button lead to
    // the same question.
    connect(btnCancel, &QPushButton::clicked, this, &TTransferWizard::reject);
}

QVBoxLayout *TTransferWizard::AddPage(const QString &name, const QString &text)
{
    // The page's index will be the number of pages added before it, so a page added out of order
    // would answer to the wrong step.
    auto *page = new QWidget(FPages);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    if (!text.isEmpty()) {
        auto *label = new QLabel(text, page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    FPages->addWidget(page);
    return layout;
}

void TTransferWizard::AddSelectionPage(const QString &name, const QString &text, const QString &listName,
                                       const QStringList &columns)
{
    // Taken before AddPage, so it is the index the new page is about to get. It also gives the
    // slot in FLists: the page at StepClasses fills slot 0, the next one slot 1. The slot is not
    // checked, so this may be called for the six selection steps only.
    const int step = FPages->count();
    QVBoxLayout *layout = AddPage(name, text);
    auto *list = new QTreeWidget(FPages->widget(step));
    list->setObjectName(listName);
    list->setAccessibleName(text);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows have to stay in the order FillList adds them, because Chosen returns the captions in
    // row order.
    list->setSortingEnabled(false);
    layout->addWidget(list, 1);
    FLists[step - StepClasses] = list;
    auto *row = new QHBoxLayout;
    const bool pictures = step == StepPictures;
    for (const bool all : {true, false}) {
        auto *b = new QPushButton(all ? QStringLiteral("Select All") : QStringLiteral("Deselect All"), list->parentWidget());
        b->setObjectName(all ? QStringLiteral("SelectAll") : QStringLiteral("DeselectAll"));
        b->setAccessibleName(b->text());
        row->addWidget(b);
        // Picture rows have no check state, so their buttons change just FPicturesChosen. In the
        // other lists the state is set in column 0, where Chosen looks for it.
        connect(b, &QPushButton::clicked, this, [this, list, all, pictures] {
            if (pictures)
                FPicturesChosen = all;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (!pictures)
                    list->topLevelItem(i)->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
        });
    }
    row->addStretch(1);
    layout->addLayout(row);
}

QToolButton *TTransferWizard::AddFileRow(QVBoxLayout *layout, const QString &label, const QString &what)
{
    // The widgets are created without a parent. Qt gives them one when they enter a layout
    // installed on a widget, so layout must already belong to a page, as the result of AddPage
    // does.
    auto *caption = new QLabel(label);
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    // From here on UpdateButtons finds an edit and keeps Next disabled on the file step while it
    // is empty.
    FFileName = new QLineEdit;
    FFileName->setObjectName(QStringLiteral("edtFileName"));
    FFileName->setAccessibleName(QStringLiteral("%1 file name").arg(what));
    caption->setBuddy(FFileName);
    auto *browse = new QToolButton;
    browse->setObjectName(QStringLiteral("sbSelectFile"));
    browse->setText(QStringLiteral("..."));
    browse->setAccessibleName(QStringLiteral("Select file for %1").arg(what.toLower()));
    row->addWidget(FFileName, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    connect(FFileName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    return browse;
}

QPlainTextEdit *TTransferWizard::AddMemo(QVBoxLayout *layout, const QString &name, const QString &accessible)
{
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(name);
    memo->setAccessibleName(accessible);
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    return memo;
}

QProgressBar *TTransferWizard::AddProgressBar(QVBoxLayout *layout, const QString &accessible)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("prbProgress"));
    bar->setAccessibleName(accessible);
    bar->setRange(0, 100);
    layout->addWidget(bar);
    return bar;
}

QTreeWidget *TTransferWizard::SelectionList(int step) const
{
    // Null outside the selection steps, and also for a selection page that has not been added yet.
    // FillList and Chosen use the result without a test, so they need a step whose page exists.
    return IsSelectionStep(step) ? FLists[step - StepClasses] : nullptr;
}

void TTransferWizard::FillList(int step, const QList<QByteArray> &rows)
{
    QTreeWidget *list = SelectionList(step);
    list->clear();
    if (step == StepPictures)
        FPicturesChosen = true;
    for (const QByteArray &row : rows) {
        auto *item = new QTreeWidgetItem(list);
        if (list->columnCount() > 1) {
            // Splits at the first "=" only: "A=B=C" shows "A" and "B=C". A row without "=" goes
            // whole into the first column and leaves the second empty.
            const qsizetype eq = row.indexOf('=');
            item->setText(0, ToUnicode(eq < 0 ? row : row.left(eq)));
            item->setText(1, eq < 0 ? QString() : ToUnicode(row.mid(eq + 1)));
        } else {
            item->setText(0, ToUnicode(row));
        }
        if (step != StepPictures)
            item->setCheckState(0, Qt::Checked);
    }
}

QList<QByteArray> TTransferWizard::Chosen(int step) const
{
    QList<QByteArray> names;
    const QTreeWidget *list = SelectionList(step);
    // One flag answers for the whole picture list: either no names come back or the caption of
    // each row does.
    if (step == StepPictures && !FPicturesChosen)
        return names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        if (step == StepPictures || item->checkState(0) == Qt::Checked)
            names << FromUnicode(item->text(0));
    }
    return names;
}

TSelectionSizes TTransferWizard::Sizes() const
{
    // Reads all six lists, so the selection pages must all exist before Next or Back moves the
    // wizard.
    TSelectionSizes sizes{};
    for (int k = 0; k < 6; ++k)
        sizes[static_cast<std::size_t>(k)] = FLists[k]->topLevelItemCount();
    return sizes;
}

void TTransferWizard::ShowStep(int step, bool forward)
{
    // FStep changes first because UpdateButtons reads it. The page action comes last, so it runs
    // with its page already current and its own changes to the buttons are not overwritten here.
    FStep = step;
    FPages->setCurrentIndex(step);
    UpdateButtons();
    if (forward)
        PageAction(step);
}

void TTransferWizard::UpdateButtons()
{
    btnBack->setEnabled(FStep != StepWelcome && (FBackOnProgress || FStep != StepProgress));
    // A wizard without a file row has a null FFileName and is not held up on the file step.
    btnNext->setEnabled(FStep != StepProgress && (FStep != StepFile || !FFileName || !FFileName->text().isEmpty()));
}

void TTransferWizard::SetCancelCaption(const QString &caption)
{
    // A screen reader names the button by what it shows.
    btnCancel->setText(caption);
    btnCancel->setAccessibleName(caption);
}

void TTransferWizard::showEvent(QShowEvent *event)
{
    // reject looks at this caption, so a dialog shown again after Finish needs "Cancel" back, or
    // it would close without asking.
    SetCancelCaption(QStringLiteral("Cancel"));
    ShowStep(StepWelcome, false);
    QDialog::showEvent(event);
}

void TTransferWizard::Next()
{
    if (FStep == StepProgress || !CanLeave(FStep))
        return;
    // WithoutData counts only when leaving the file step, whereas Back passes it from whatever
    // step it starts on.
    ShowStep(NextTransferStep(FStep, Sizes(), FStep == StepFile && WithoutData()), true);
}

void TTransferWizard::Back()
{
    if (FStep == StepWelcome)
        return;
    ShowStep(PreviousTransferStep(FStep, Sizes(), WithoutData()), false);
}

void TTransferWizard::reject()
{
    // The comparison needs the exact caption that Finish sets, so the two texts must change
    // together. The window's close button also arrives here, so while Cancel is disabled neither
    // it nor Escape closes the dialog.
    if (btnCancel->text() == QLatin1String("Exit")) {
        QDialog::reject();
        return;
    }
    if (!btnCancel->isEnabled())
        return;
    if (AskYesNo(QStringLiteral("Are you sure you want to exit Wizard?")))
        QDialog::reject();
}

void TTransferWizard::Finish()
{
    SetCancelCaption(QStringLiteral("Exit"));
    btnCancel->setEnabled(true);
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
}

QString TTransferWizard::SummaryText(const QByteArray &projectName, const QList<QList<QByteArray>> &lists,
                                     const QString &verb)
{
    // Picked by a list's position, so lists may hold at most six entries, in this order. With the
    // verb "export", a list at position 1 is headed "Includes for export:", its names follow after
    // a tab, and an empty line closes it.
    static const char *const headings[] = {"Classes", "Includes", "Routines", "Globals", "CSP pages", "Images"};
    QStringList lines{QStringLiteral("Project name: %1").arg(ToUnicode(projectName)), QString()};
    for (int k = 0; k < lists.size(); ++k) {
        if (lists[k].isEmpty())
            continue;
        lines << QStringLiteral("%1 for %2:").arg(QLatin1String(headings[k]), verb);
        for (const QByteArray &name : lists[k])
            lines << u'\t' + ToUnicode(name);
        lines << QString();
    }
    return lines.join(u'\n');
}

void TWizardNotifier::message(const QString &text)
{
    ShowInfo(text);
}

bool TWizardNotifier::ask(const QString &question)
{
    return AskYesNo(question);
}

void TWizardNotifier::status(const QString &text)
{
    // Calling an empty std::function throws std::bad_function_call, so a wizard that sets no
    // handler just gets no statuses.
    if (OnStatus)
        OnStatus(text);
}

void TWizardNotifier::progressSet(int percent)
{
    if (OnProgress)
        OnProgress(percent);
}
