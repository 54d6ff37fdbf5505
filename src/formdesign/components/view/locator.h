#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QComboBox;
class QLineEdit;
class TButtonGrid;

// The companion of a button grid: an edit box under the grid's left half and a column chooser
// under its right half. Typing selects the first row whose chosen column starts with the text
// (compared ignoring case, never read as a pattern); choosing a column sorts the grid by it, and
// a click on a column header chooses that column.
class TLocator : public QObject
{
    Q_OBJECT
public:
    explicit TLocator(QObject *parent = nullptr);
    ~TLocator() override;

    TButtonGrid *Grid() const;
    void SetGrid(TButtonGrid *grid);
    QLineEdit *Edit() const;
    void SetEdit(QLineEdit *edit);
    QComboBox *ComboBox() const;
    void SetComboBox(QComboBox *combo);

    std::function<void(QObject *sender, int col, int row)> OnFixedCellClick;
    std::function<void(TLocator *sender)> OnChange;

    // The 1-based column searched; 0 before one is chosen.
    int SearchColumn() const { return FSearchColumn; }
    bool FollowCombo() const { return FFollowCombo; }
    // At design time the combo box keeps its own list.
    bool Designing = false;

    // Places the edit box and the combo box under the grid's two halves.
    void Layout();
    // Lists the captions of the visible columns that are not date columns.
    void FillColumns();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ColumnChosen();
    void EditChanged();
    void GridCleared();
    void HeaderClicked(QObject *sender, int col, int row);

    // The classes are only declared here: the getters, which convert these, live in the source.
    QPointer<TButtonGrid> FGrid;
    QPointer<QLineEdit> FEdit;
    QPointer<QComboBox> FComboBox;
    int FSearchColumn = 0;
    bool FFollowCombo = true;
    bool FDestroying = false;
};
