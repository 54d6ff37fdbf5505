/*
 * Rebuilds a tree widget from a computed class hierarchy and turns a double click on an item into
 * navigation. A build empties the tree, asks FInheritance for both directions and adds the nodes
 * recursively, each with its class name kept as bytes in a data role. The double click reads that
 * role back, so the shown text never serves as a key. The ClassChosen callback runs last, after
 * the explorer has found the class.
 */
#include "hierarchyview.h"

#include "editors/classexplorer/classexplorer.h"
#include "workspace/inheritance.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/guarded.h"

#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

constexpr int ClassRole = Qt::UserRole + 1;

} // namespace

THierarchyView::THierarchyView(TClassExplorer &explorer, TInheritance &inheritance, QWidget *parent)
    : QTreeWidget(parent), FExplorer(explorer), FInheritance(inheritance)
{
    setObjectName(QStringLiteral("treeHierarchy"));
    setAccessibleName(QStringLiteral("Class hierarchy"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double click means navigation here; left on, the default would also fold or unfold the
    // branch.
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) { GotoItemClass(item); });
}

QByteArray THierarchyView::ClassOf(const QTreeWidgetItem *item)
{
    // An item without the role yields an invalid QVariant, which converts to an empty name.
    return item ? item->data(0, ClassRole).toByteArray() : QByteArray();
}

void THierarchyView::AddBranch(QTreeWidgetItem *parent, const THierarchyNode &node)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, ToUnicode(node.Name));
    item->setIcon(0, TClassTreeView::Image(ClassImage));
    item->setData(0, ClassRole, node.Name);
    // Marked nodes keep their class role, so a double click still tries them. Cycle wins when both
    // flags are set.
    if (node.Cycle || node.Missing) {
        item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        item->setToolTip(0,
                         node.Cycle ? QStringLiteral("Already above: the superclass list leads back here")
                                    : QStringLiteral("Not in this namespace"));
    }
    for (const THierarchyNode &child : node.Children)
        AddBranch(item, child);
}

void THierarchyView::BuildHierarchy(const QByteArray &ClassName)
{
    // Painting stays off during the rebuild, so both the normal exit and the exception exit must
    // turn it on again.
    setUpdatesEnabled(false);
    clear();
    // Set before the lookup: after a failure ShownClass still names the class that was asked for.
    FShownClass = ClassName;
    if (!ClassName.isEmpty()) {
        try {
            const TClassHierarchy hierarchy = FInheritance.BuildHierarchy(ClassName);
            AddBranch(invisibleRootItem(), hierarchy.Subclasses);
            // The tree was just cleared, so top-level item 0 is the class itself as long as its
            // branch is added before the Superclasses one.
            QFont bold = topLevelItem(0)->font(0);
            bold.setBold(true);
            topLevelItem(0)->setFont(0, bold);
            const THierarchyNode &superclasses = hierarchy.Superclasses;
            // The root of this tree is the shown class again, so only its children are added.
            if (!superclasses.Children.isEmpty()) {
                auto *branch = new QTreeWidgetItem(this);
                branch->setText(0, QString::fromLatin1(SuperclassesCaption));
                branch->setIcon(0, TClassTreeView::Image(1));
                for (const THierarchyNode &child : superclasses.Children)
                    AddBranch(branch, child);
            }
        } catch (const std::exception &) {
            expandAll();
            setUpdatesEnabled(true);
            throw;
        }
    }
    expandAll();
    setUpdatesEnabled(true);
}

void THierarchyView::GotoItemClass(QTreeWidgetItem *item)
{
    const QByteArray name = ClassOf(item);
    if (name.isEmpty())
        return;
    // Stays false if the guarded code is left early, and then the callback is not run.
    bool found = false;
    TNotifier &notifier = FExplorer.Connection().Notify();
    Guarded(notifier, [&] {
        found = FExplorer.GotoClass(name);
        if (!found)
            notifier.message(QStringLiteral("Class '%1' not found").arg(ToUnicode(name)));
    });
    if (!found)
        return;
    // The callback is optional; calling an empty std::function would throw.
    if (ClassChosen)
        ClassChosen(name);
}
