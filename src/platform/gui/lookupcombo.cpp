/*
 * Completes typed text against the box's items and offers the matches in a floating list.
 * keyPressEvent notes in FTyping whether a key may complete, the line edit then reports the edit
 * to TextChanged, and CompleteText selects an item and can call ShowDropList. FEntryText is the
 * text from when the focus came in, for going back; FLastTyped is what a rejected delimiter choice
 * returns to and what matches are listed for; FLastCompleted is the item to fall back on.
 */
#include "platform/gui/lookupcombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

TLookUpComboBox::TLookUpComboBox(QWidget *parent) : TCustomComboBox97(parent), FDelimiter(QString(19, QLatin1Char('-')))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion is ours; the box's own completer would fight it.
    setCompleter(nullptr);
    // textEdited reports only the user's edits, so the setEditText calls made while completing do
    // not start another completion.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &) { TextChanged(); });
    connect(this, &QComboBox::activated, this, &TLookUpComboBox::ItemChosen);
}

void TLookUpComboBox::SetDelimiter(const QString &delimiter)
{
    if (delimiter.isEmpty())
        return;
    // Looked up under the old text, so it has to come before FDelimiter changes.
    const int at = findText(FDelimiter, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        setItemText(at, delimiter);
    FDelimiter = delimiter;
}

void TLookUpComboBox::SetText(const QString &text)
{
    setEditText(text);
    FLastTyped = text;
    FLastCompleted = currentIndex();
}

// Ignores case, so a caller that needs the item's exact spelling compares again, as focusOutEvent
// does.
int TLookUpComboBox::FindExact(const QString &text) const { return findText(text, Qt::MatchFixedString); }

QListWidget *TLookUpComboBox::DropList() const
{
    return FDropList && FDropList->isVisible() ? FDropList.data() : nullptr;
}

void TLookUpComboBox::focusInEvent(QFocusEvent *event)
{
    TCustomComboBox97::focusInEvent(event);
    FEntryText = currentText();
    FLastTyped.clear();
}

void TLookUpComboBox::focusOutEvent(QFocusEvent *event)
{
    if (AlwaysComplete && Complete && count() > 0) {
        // Text that is not exactly an item gives way to the item at FLastCompleted, or to the
        // first one when there is none.
        if (FLastCompleted < 0)
            FLastCompleted = 0;
        const int match = FindExact(currentText());
        const bool isItem = match >= 0 && itemText(match) == currentText();
        if (!isItem && FLastCompleted < count())
            setCurrentIndex(FLastCompleted);
    }
    if (FDropList)
        FDropList->hide();
    TCustomComboBox97::focusOutEvent(event);
}

void TLookUpComboBox::ToggleDropDown()
{
    if (view()->isVisible())
        hidePopup();
    else
        showPopup();
}

void TLookUpComboBox::keyPressEvent(QKeyEvent *event)
{
    const QKeySequence pressed(event->keyCombination());
    if (!ShortCut.isEmpty() && pressed == ShortCut) {
        ToggleDropDown();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (currentText() == FDelimiter)
            setEditText(FEntryText);
        hidePopup();
        FreeDropList();
        const QString text = currentText();
        const int match = FindExact(text);
        // Choosing the match also gives the text the item's letter case: "ada" becomes "Ada".
        if (match >= 0)
            setCurrentIndex(match);
        else
            setEditText(text);
        lineEdit()->selectAll();
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        FreeDropList();
        setEditText(FEntryText);
        lineEdit()->selectAll();
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Completing after a deletion would put the deleted letters straight back.
        FTyping = false;
        break;
    default:
        FTyping = true;
        break;
    }
    // FTyping has to be set by now, as this call can lead to TextChanged.
    TCustomComboBox97::keyPressEvent(event);
}

void TLookUpComboBox::ItemChosen(int index)
{
    if (index >= 0 && itemText(index) == FDelimiter) {
        // The separator is no choice: bring back what was typed.
        const int match = FindExact(FLastTyped);
        if (match >= 0) {
            setCurrentIndex(match);
        } else {
            // Clears the edit text too, so the typed text has to be set afterwards.
            setCurrentIndex(-1);
            setEditText(FLastTyped);
        }
    }
}

void TLookUpComboBox::TextChanged()
{
    const QString text = currentText();
    if (text == FDelimiter) {
        ItemChosen(findText(FDelimiter, Qt::MatchExactly | Qt::MatchCaseSensitive));
        return;
    }
    if (!FTyping || text.isEmpty())
        return;
    FLastTyped = text;
    CompleteText(text);
}

void TLookUpComboBox::CompleteText(const QString &typed)
{
    // Items up to the first delimiter are passed over; without one this is -1 and the search
    // starts at 0.
    const int delimiterAt = findText(FDelimiter, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QString upper = typed.toUpper();
    bool found = false;
    for (int i = delimiterAt + 1; i < count(); ++i) {
        const QString item = itemText(i);
        if (item == FDelimiter)
            continue;
        const QString itemUpper = item.toUpper();
        if (itemUpper == upper) {
            setCurrentIndex(i);
            FLastCompleted = i;
            lineEdit()->setCursorPosition(item.size());
            found = true;
            break;
        }
        if (itemUpper.startsWith(upper)) {
            // setCurrentIndex writes the whole item into the box, so the typed letters are
            // restored after it. For "ad" and item "Adam" the text becomes "adam" with "am"
            // selected, and the next letter replaces that part.
            setCurrentIndex(i);
            // Keep the typed letters as typed and offer the rest selected.
            setEditText(typed + item.mid(typed.size()));
            lineEdit()->setSelection(typed.size(), item.size() - typed.size());
            found = true;
            break;
        }
    }
    if (found && AutoDropList)
        ShowDropList();
}

QStringList TLookUpComboBox::LookUpList() const
{
    QStringList list;
    if (currentIndex() < 0)
        return list;
    const QString upper = FLastTyped.toUpper();
    // Stops at the first item that does not match, so only a run of neighbours is listed: with
    // Ada, Adam, Bob, Adele and "ad" typed, Ada and Adam.
    for (int i = currentIndex(); i < count(); ++i) {
        const QString item = itemText(i);
        if (item.left(upper.size()).toUpper() != upper)
            break;
        list << item;
    }
    return list;
}

void TLookUpComboBox::ShowDropList()
{
    QStringList list = LookUpList();
    if (OnGetLookUpItems)
        OnGetLookUpItems(this, list);
    if (list.isEmpty()) {
        if (FDropList)
            FDropList->hide();
        return;
    }
    if (!FDropList) {
        FDropList = new QListWidget(parentWidget() ? parentWidget() : this);
        FDropList->setFrameShape(QFrame::Box);
        // The focus stays in the box, since focusOutEvent would hide the list.
        FDropList->setFocusPolicy(Qt::NoFocus);
        FDropList->setMouseTracking(true);
        FDropList->viewport()->installEventFilter(this);
    }
    FDropList->clear();
    FDropList->addItems(list);
    const int rows = qMin(int(list.size()), DropListCount);
    const int rowHeight = FDropList->sizeHintForRow(0);
    // In the parent's coordinates when the list is its child. bottomLeft is the last pixel row of
    // the box, hence the 1: a box at y 10, 22 high, ends at 31 and the list starts at 32.
    const QPoint below = parentWidget() ? geometry().bottomLeft() + QPoint(0, 1) : QPoint(0, height());
    FDropList->setGeometry(below.x(), below.y(), width() - ButtonWidth(), rows * rowHeight + 5);
    FDropList->raise();
    FDropList->show();
}

void TLookUpComboBox::FreeDropList()
{
    if (FDropList) {
        FDropList->hide();
        // Not deleted at once, because eventFilter calls this while the list's viewport is still
        // handling the mouse press.
        FDropList->deleteLater();
        FDropList = nullptr;
    }
}

bool TLookUpComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (FDropList && watched == FDropList->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QListWidgetItem *item = FDropList->itemAt(mouse->position().toPoint());
            if (item && item->text() != FDelimiter)
                FDropList->setCurrentItem(item);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // The press takes the item last highlighted by the mouse; with none, or on the
            // delimiter, the entry text comes back.
            QListWidgetItem *item = FDropList->currentItem();
            const QString chosen = item && item->text() != FDelimiter ? item->text() : FEntryText;
            FreeDropList();
            const int match = FindExact(chosen);
            if (match >= 0)
                setCurrentIndex(match);
            else
                setEditText(chosen);
            setFocus();
            lineEdit()->selectAll();
            return true;
        }
    }
    return TCustomComboBox97::eventFilter(watched, event);
}

void TLookUpComboBox::showPopup()
{
    // Saved before setCurrentIndex overwrites it, so that ItemChosen can bring it back if the
    // delimiter is picked.
    FLastTyped = currentText();
    if (FLastCompleted >= 0 && FLastCompleted < count())
        setCurrentIndex(FLastCompleted);
    FreeDropList();
    TCustomComboBox97::showPopup();
}
