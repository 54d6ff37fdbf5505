#pragma once

#include <QByteArray>
#include <QTreeWidget>

#include <functional>

class TClassExplorer;
class TInheritance;
struct THierarchyNode;

// The hierarchy of one class: the class with the loaded classes that derive from it below it,
// and a "Superclasses" branch with the classes it derives from, each with its own. A branch that
// comes back to a class on its own path ends there, marked, and the user is told once. Double
// clicking a class goes to it in the class explorer.
class THierarchyView : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr const char *SuperclassesCaption = "Superclasses";

    THierarchyView(TClassExplorer &explorer, TInheritance &inheritance, QWidget *parent = nullptr);

    // Shows the hierarchy of ClassName; empty clears the view.
    void BuildHierarchy(const QByteArray &ClassName);
    QByteArray ShownClass() const { return FShownClass; }
    // The class name an item shows; empty for the Superclasses branch.
    static QByteArray ClassOf(const QTreeWidgetItem *item);

    // A class was chosen (double click): the explorer shows it; then this runs (the window shows
    // the Classes page).
    std::function<void(const QByteArray &className)> ClassChosen;
    void GotoItemClass(QTreeWidgetItem *item);

private:
    void AddBranch(QTreeWidgetItem *parent, const THierarchyNode &node);

    TClassExplorer &FExplorer;
    TInheritance &FInheritance;
    QByteArray FShownClass;
};
