/*
 * Ties a grid, an edit box and a combo box together for searching by column. The grid's hooks and
 * the widgets' signals all end in private handlers that share FSearchColumn, the 1-based column
 * passed to LocateText. A combo choice sets that column and sorts the grid, while a header click
 * sets it directly and clears FFollowCombo for the duration, so that the shared handler
 * ColumnChosen does neither. Each setter detaches the old widget before it attaches the new one,
 * and the destructor relies on this to leave no hook behind.
 */
#include "formdesign/components/view/locator.h"

#include "formdesign/components/view/buttongrid.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

TLocator::TLocator(QObject *parent) : QObject(parent) {}

TLocator::~TLocator()
{
    // Set first, because each setter below ends in Layout, which must not move widgets during
    // destruction.
    FDestroying = true;
    SetGrid(nullptr);
    SetEdit(nullptr);
    SetComboBox(nullptr);
}

TButtonGrid *TLocator::Grid() const { return FGrid; }

QLineEdit *TLocator::Edit() const { return FEdit; }

QComboBox *TLocator::ComboBox() const { return FComboBox; }

// The hooks capture this, so they are cleared on the old grid before it is let go. The combo box
// is not refilled here: set the grid before the combo box, or call FillColumns afterwards.
void TLocator::SetGrid(TButtonGrid *grid)
{
    if (FGrid) {
        FGrid->OnHeaderClick = nullptr;
        FGrid->OnClearGrid = nullptr;
        FGrid->OnResize = nullptr;
        disconnect(FGrid, nullptr, this, nullptr);
    }
    FGrid = grid;
    if (grid) {
        grid->OnHeaderClick = [this](TButtonGrid *sender, int col, int row) { HeaderClicked(sender, col, row); };
        grid->OnClearGrid = [this](TButtonGrid *) { GridCleared(); };
        grid->OnResize = [this](TButtonGrid *) { Layout(); };
        // A removed grid is forgotten; what is left of it is not touched.
        connect(grid, &QObject::destroyed, this, [this] { FGrid = nullptr; });
    }
    Layout();
}

void TLocator::SetEdit(QLineEdit *edit)
{
    if (FEdit) {
        disconnect(FEdit, nullptr, this, nullptr);
        FEdit->removeEventFilter(this);
    }
    FEdit = edit;
    if (edit) {
        connect(edit, &QLineEdit::textChanged, this, &TLocator::EditChanged);
        edit->installEventFilter(this);
        connect(edit, &QObject::destroyed, this, [this] { FEdit = nullptr; });
    }
    Layout();
}

void TLocator::SetComboBox(QComboBox *combo)
{
    if (FComboBox)
        disconnect(FComboBox, nullptr, this, nullptr);
    FComboBox = combo;
    if (combo) {
        connect(combo, &QComboBox::currentIndexChanged, this, &TLocator::ColumnChosen);
        combo->setEditable(false);
        connect(combo, &QObject::destroyed, this, [this] { FComboBox = nullptr; });
        // Runs after the connection is made, but FillColumns blocks the combo box's signals, so
        // filling does not count as a choice.
        FillColumns();
    }
    Layout();
}

bool TLocator::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the edit box selects its whole text.
    if (watched == FEdit && event->type() == QEvent::FocusIn)
        FEdit->selectAll();
    return QObject::eventFilter(watched, event);
}

// Positions go from grid to window to the widget's own parent, since the widgets need not be
// siblings of the grid. Both keep their height. With a grid 301 wide, half is 150: the edit box
// starts at 0 and the combo box at 150.
void TLocator::Layout()
{
    if (FDestroying || !FGrid)
        return;
    const int half = FGrid->width() / 2;
    const auto place = [&](QWidget *w, int x) {
        if (!w)
            return;
        QPoint at = FGrid->mapTo(FGrid->window(), QPoint(x, FGrid->height()));
        if (w->parentWidget())
            at = w->parentWidget()->mapFrom(FGrid->window(), at);
        w->setGeometry(at.x(), at.y(), half, w->height());
    };
    place(FEdit, 0);
    place(FComboBox, half);
}

void TLocator::FillColumns()
{
    if (Designing || !FComboBox)
        return;
    // The chosen caption is remembered across the refill. If no listed column has it any more,
    // findText gives -1 and nothing is chosen.
    const QString remaining = FComboBox->currentText();
    const QSignalBlocker blocker(FComboBox);
    FComboBox->clear();
    if (!FGrid)
        return;
    const TGridColumns &columns = FGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TGridColumn *c = columns.Items(i);
        if (c->Visible() && c->ColumnType() != ctDate)
            FComboBox->addItem(c->Caption());
    }
    FComboBox->setCurrentIndex(FComboBox->findText(remaining));
}

void TLocator::ColumnChosen()
{
    if (!FComboBox || FComboBox->currentIndex() < 0)
        return;
    if (FFollowCombo && FGrid) {
        const TGridColumns &columns = FGrid->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.Items(i)->Caption() == FComboBox->currentText()) {
                // The combo box skips hidden and date columns, so its index is not a grid column.
                // The caption is matched instead, and the first match wins: grid column 2 gives
                // FSearchColumn 3.
                FSearchColumn = i + 1;
                break;
            }
        FGrid->SortByColumn(FSearchColumn - 1);
    }
    if (FEdit) {
        FEdit->setFocus();
        if (FGrid && !FEdit->text().isEmpty())
            FGrid->LocateText(FSearchColumn, FEdit->text());
    }
    if (OnChange)
        OnChange(this);
}

void TLocator::EditChanged()
{
    if (FComboBox && FGrid && FEdit && !FEdit->text().isEmpty() && FComboBox->currentIndex() >= 0)
        FGrid->LocateText(FSearchColumn, FEdit->text());
}

void TLocator::GridCleared()
{
    // Both calls fire their change handlers, which return early on index -1 and on empty text, so
    // no search runs.
    if (FComboBox)
        FComboBox->setCurrentIndex(-1);
    if (FEdit)
        FEdit->clear();
}

void TLocator::HeaderClicked(QObject *sender, int col, int row)
{
    FFollowCombo = false;
    FSearchColumn = col + 1;
    if (FComboBox && FGrid)
        if (const TGridColumn *column = FGrid->Columns().Items(col))
            if (const int entry = FComboBox->findText(column->Caption()); entry >= 0) {
                {
                    // Blocked because setCurrentIndex signals just when the index changes. The
                    // explicit call below runs the handler exactly once, even when the clicked
                    // column was already chosen.
                    const QSignalBlocker blocker(FComboBox);
                    FComboBox->setCurrentIndex(entry);
                }
                ColumnChosen();
            }
    if (OnFixedCellClick)
        OnFixedCellClick(sender, col, row);
    FFollowCombo = true;
}
