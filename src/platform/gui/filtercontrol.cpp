/*
 * Holds the filter text and its on/off state in FFilter and FActive and treats the two controls as
 * a view of them. User input arrives through signals and the event filter, passes through
 * SetFilter and SetActive, and from there ShowState writes it back to the controls before
 * ApplyFilter is emitted. Both setters return early on an unchanged value, so a repeated call
 * emits nothing.
 */
#include "platform/gui/filtercontrol.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

namespace {
constexpr int ButtonWidth = 23;
constexpr int ButtonGap = 2;
} // namespace

TFilterControl::TFilterControl(QObject *owner, QWidget *parent, int width, const QIcon &glyph)
    : QObject(owner), FParent(parent)
{
    FCombo = new QComboBox(parent);
    FCombo->setEditable(true);
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    FCombo->setCompleter(nullptr);
    FCombo->setGeometry(0, 0, width, FCombo->sizeHint().height());

    FButton = new QToolButton(parent);
    FButton->setGeometry(width + ButtonGap, 0, ButtonWidth, FCombo->height());
    FButton->setToolTip(QStringLiteral("Apply Filter"));
    FButton->setAutoRaise(true);
    FButton->setCheckable(true);
    FButton->setIcon(glyph);

    // The distance to keep on resizing: a parent 300 wide and a box of 200 give 100, so at 400 the
    // box becomes 300 wide and the button starts at 302.
    FRightMargin = parent->width() - width;
    parent->installEventFilter(this);
    FCombo->installEventFilter(this);
    FCombo->lineEdit()->installEventFilter(this);

    // A choice from the list (mouse or arrow keys) takes the item as the filter.
    connect(FCombo, &QComboBox::activated, this, [this](int) { SetFilter(FCombo->currentText()); });
    // clicked is not emitted by setChecked, so ShowState can update the button without calling
    // back here.
    connect(FButton, &QToolButton::clicked, this, [this](bool down) { SetActive(down); });
}

TFilterControl::~TFilterControl()
{
    // The controls belong to the filter even though they sit on the parent.
    if (FParent)
        FParent->removeEventFilter(this);
    // Null by now if the parent went first, and deleting null does nothing.
    delete FCombo.data();
    delete FButton.data();
}

void TFilterControl::ShowState()
{
    FButton->setChecked(FActive);
    if (FCombo->currentText() != FFilter)
        FCombo->setEditText(FFilter);
}

void TFilterControl::SetActive(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    ShowState();
    emit ApplyFilter(FFilter, FActive);
}

void TFilterControl::SetFilter(const QString &filter)
{
    if (filter == FFilter)
        return;
    FFilter = filter;
    ShowState();
    if (FActive)
        emit ApplyFilter(FFilter, FActive);
}

void TFilterControl::AddToHistory(const QString &text)
{
    if (FCombo->findText(text, Qt::MatchFixedString) >= 0)
        return;
    // The history is kept sorted, ignoring case.
    int at = 0;
    while (at < FCombo->count() && FCombo->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    // Inserting into an empty box makes the new item current and changes the edit text, so what
    // was shown is put back.
    const QString shown = FCombo->currentText();
    FCombo->insertItem(at, text);
    FCombo->setEditText(shown);
}

void TFilterControl::ClearHistory()
{
    const QString shown = FCombo->currentText();
    FCombo->clear();
    FCombo->setEditText(shown);
}

QStringList TFilterControl::History() const
{
    QStringList items;
    for (int i = 0; i < FCombo->count(); ++i)
        items << FCombo->itemText(i);
    return items;
}

void TFilterControl::EnterPressed()
{
    if (FCombo->view()->isVisible()) {
        const QModelIndex current = FCombo->view()->currentIndex();
        if (current.isValid())
            FCombo->setEditText(current.data().toString());
        FCombo->hidePopup();
    }
    // In this order Enter emits at most once: if the filter was off, SetFilter stays silent and
    // SetActive reports the new text; if it was on, SetFilter reports a change and SetActive
    // returns early.
    SetFilter(FCombo->currentText());
    SetActive(true);
}

bool TFilterControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FParent && event->type() == QEvent::Resize && FCombo && FButton) {
        // Keep the box stretched and the button at its distance from the right edge.
        const int width = qMax(0, FParent->width() - FRightMargin);
        FCombo->resize(width, FCombo->height());
        FButton->move(width + ButtonGap, FButton->y());
        return false;
    }
    if (FCombo && (watched == FCombo || watched == FCombo->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EnterPressed();
            // Consumed, so that Enter does not go on to trigger a dialog's default button.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
