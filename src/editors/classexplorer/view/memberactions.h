#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;
class TClassExplorer;
class TClassTreeView;
class TInheritance;
class TMemberCommands;

// The class explorer's member commands as actions: New Property, Method, Parameter, Query and
// XData, Delete and Hide Inherited, with the tree's pop-up menu. Each action has an object name
// ("actNewProperty", ...) so that the main window can put it into its menus, toolbars and
// command table. Errors of a command are shown, never passed back into the widgets.
class TMemberActions : public QObject
{
    Q_OBJECT
public:
    // The actions belong to parent (the window whose shortcuts they serve).
    TMemberActions(TClassExplorer &explorer, TClassTreeView *tree, QWidget *parent);
    ~TMemberActions() override;

    // Runs the name box of New XData modally; unset, it runs on its own.
    std::function<int(QDialog &dialog)> RunDialog;

    TInheritance &Inheritance() const { return *FInheritance; }
    TMemberCommands &Commands() const { return *FCommands; }

    QAction *NewPropertyAction() const { return FNewProperty; }
    QAction *NewMethodAction() const { return FNewMethod; }
    QAction *NewParameterAction() const { return FNewParameter; }
    QAction *NewQueryAction() const { return FNewQuery; }
    QAction *NewXDataAction() const { return FNewXData; }
    QAction *DeleteAction() const { return FDelete; }
    QAction *HideInheritedAction() const { return FHideInherited; }
    QMenu *PopupMenu() const { return FPopup; }

    // Enables the actions for the selected node (the pop-up's enabling).
    void UpdateActions();
    // Opens the pop-up at a screen position after enabling its items.
    void Popup(const QPoint &globalPos);

private:
    QAction *MakeAction(const char *objectName, const QString &text, const std::function<void()> &work);

    TClassExplorer &FExplorer;
    std::unique_ptr<TInheritance> FInheritance;
    std::unique_ptr<TMemberCommands> FCommands;
    QAction *FNewProperty = nullptr;
    QAction *FNewMethod = nullptr;
    QAction *FNewParameter = nullptr;
    QAction *FNewQuery = nullptr;
    QAction *FNewXData = nullptr;
    QAction *FDelete = nullptr;
    QAction *FHideInherited = nullptr;
    QMenu *FPopup = nullptr;
};
