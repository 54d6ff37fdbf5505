/*
 * Mirrors the form's component tree in a dialog and keeps its selection in step with the host in
 * both directions. DesignChanged rebuilds the rows through Fill, SelectionChanged marks them
 * through FollowSelection, and the user's own choice goes to the host by component name. FFilling
 * is shared by all three paths and stops one direction from setting off the other.
 */
#include "formdesign/view/objectexplorer.h"

#include "formdesign/designerhost.h"

#include "listcodec/tolvanerror.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

TObjectExplorer::TObjectExplorer(TDesignerHost &host, QWidget *parent) : QDialog(parent), FHost(host)
{
    setObjectName(QStringLiteral("ObjectExplorer"));
    setWindowTitle(QStringLiteral("Object Explorer"));
    auto *layout = new QVBoxLayout(this);
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("ObjectTree"));
    FTree->setAccessibleName(QStringLiteral("Objects"));
    FTree->setHeaderHidden(true);
    FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(FTree);
    connect(&host, &TDesignerHost::DesignChanged, this, &TObjectExplorer::Fill);
    connect(&host, &TDesignerHost::SelectionChanged, this, &TObjectExplorer::FollowSelection);
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (FFilling)
            return;
        QByteArrayList names;
        for (QTreeWidgetItem *item : FTree->selectedItems())
            names << item->data(0, Qt::UserRole).toByteArray();
        // The host may answer Select with SelectionChanged; the flag makes FollowSelection ignore
        // it, so the rows the user is just choosing are not cleared and marked anew.
        FFilling = true;
        FHost.Select(names);
        FFilling = false;
    });
    Fill();
}

void TObjectExplorer::Fill()
{
    FFilling = true;
    FTree->clear();
    // An object without a name gets no row, and its children are attached to the nearest named
    // object above it, or to the top level if there is none.
    std::function<void(const TFormObject &, QTreeWidgetItem *)> add = [&](const TFormObject &o, QTreeWidgetItem *parent) {
        QTreeWidgetItem *item = parent;
        if (!o.Name.isEmpty()) {
            item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
            item->setText(0, QString::fromLatin1(o.Name + ": " + o.ClassName));
            item->setData(0, Qt::UserRole, o.Name);
        }
        for (const TFormObject &child : o.Children)
            add(child, item);
    };
    add(FHost.Form(), nullptr);
    FTree->expandAll();
    FFilling = false;
    // The new rows start unselected, so the host's selection is applied again. FFilling must be
    // false by then, or FollowSelection would return at once.
    FollowSelection();
}

void TObjectExplorer::FollowSelection()
{
    if (FFilling)
        return;
    FFilling = true;
    const QByteArrayList selection = FHost.Selection();
    FTree->clearSelection();
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (selection.contains((*it)->data(0, Qt::UserRole).toByteArray())) {
            (*it)->setSelected(true);
            // The first selected component becomes the current row. NoUpdate is needed because
            // setting the current item would otherwise change the selection built up in this loop.
            // Calling first is valid here, as the list has just been found to contain a name.
            if (selection.first() == (*it)->data(0, Qt::UserRole).toByteArray())
                FTree->setCurrentItem(*it, 0, QItemSelectionModel::NoUpdate);
        }
    FFilling = false;
}

void TObjectExplorer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete || FHost.ReadOnly()) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The names are gathered before anything is deleted, because a deletion can rebuild the tree
    // and destroy these rows. The form itself is left out, so with the form and one button
    // selected only the button goes.
    QByteArrayList names;
    for (QTreeWidgetItem *item : FTree->selectedItems())
        if (FHost.Component(item->data(0, Qt::UserRole).toByteArray()) != &FHost.Form())
            names << item->data(0, Qt::UserRole).toByteArray();
    try {
        if (!names.isEmpty())
            FHost.DeleteComponents(names);
    } catch (const EDesignChangeRefused &) {
        // The user heard why already.
    } catch (const ETolvanUserError &e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}
