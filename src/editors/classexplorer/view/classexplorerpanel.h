#pragma once

#include <QWidget>

class QComboBox;
class TClassExplorer;
class TClassTreeView;

// The navigator's Classes page: the class filter box above the class tree.
class TClassExplorerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TClassExplorerPanel(TClassExplorer &explorer, QWidget *parent = nullptr);

    TClassTreeView *Tree() const { return FTree; }
    QComboBox *FilterBox() const { return FFilter; }

    // Enter in the filter box: the text goes first into the box's history, then the explorer
    // filters by it; a refused filter (the user cancelled the pending-edits question) puts the
    // former text back.
    void ApplyFilter();
    // The box's history: its text first, then every item not yet listed (ignoring case).
    static void HistorComboBox(QComboBox *box);

private:
    TClassExplorer &FExplorer;
    QComboBox *FFilter;
    TClassTreeView *FTree;
};
