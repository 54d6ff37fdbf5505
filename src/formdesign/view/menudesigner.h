#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignerHost;

// The menu designer of a main or popup menu on the designed form: its menu items as a tree,
// new items at the level of the chosen one or below it, deletion, and the chosen item's caption.
// Every change goes through the design host (one undoable step each); choosing an item selects
// it on the form, so the inspector shows it.
class TMenuDesigner : public QDialog
{
    Q_OBJECT
public:
    TMenuDesigner(TDesignerHost &host, const QByteArray &menuName, QWidget *parent = nullptr);

    QByteArray MenuName() const { return FMenu; }
    QTreeWidget *Items() const { return FTree; }
    QLineEdit *Caption() const { return FCaption; }
    QPushButton *InsertButton() const { return FInsert; }
    QPushButton *SubmenuButton() const { return FSubmenu; }
    QPushButton *DeleteButton() const { return FDelete; }
    // The chosen item's name, empty when none.
    QByteArray Current() const;

private:
    void Fill();
    void AddItem(bool below);
    void Apply(const std::function<void()> &change);

    TDesignerHost &FHost;
    QByteArray FMenu;
    QTreeWidget *FTree = nullptr;
    QLineEdit *FCaption = nullptr;
    QPushButton *FInsert = nullptr;
    QPushButton *FSubmenu = nullptr;
    QPushButton *FDelete = nullptr;
    bool FFilling = false;
};
