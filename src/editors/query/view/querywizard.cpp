/*
 * Runs a four-page dialog in which the widgets themselves hold the query while it is built, and
 * Result reads them back into a TWizardQuery. SetQueryClass has to come before the column
 * commands, because it creates FRoot and stores the lister that feeds the tree. The tree loads one
 * level at a time: an object property starts with a dummy child, and expanding the node swaps it
 * for the real fields. Adding a property deletes its node and appends list rows that carry the
 * property's name and type; removing a column rebuilds the node from the row's text. Showing the
 * dialog returns it to step 1 with empty lists.
 */
#include "editors/query/view/querywizard.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/controlhelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char *const CaptionBase = "Cache SQL Query Wizard";
// Caption of the dummy child that lets Qt show an expand arrow on a node whose fields are not
// loaded yet. hasPlaceholder recognises the child by this text, so no real property text may equal
// it.
const char *const Placeholder = "Temporary Empty Property";
// Has to equal the number of pages added to FPages, since step n shows page n - 1.
constexpr int StepCount = 4;

// Data slots of the tree nodes and column rows. Rows carry only NameRole and TypeRole, which
// RemoveProperty copies back to the leaf. DepthRole is 1 for a node directly below FRoot.
enum Role { NameRole = Qt::UserRole, TypeRole, ObjectRole, PersistentRole, DepthRole };

QString text(const QByteArray &b) { return ToUnicode(b); }
QByteArray bytes(const QString &s) { return FromUnicode(s); }

// The accessible name drops the mnemonic mark, so "&Cancel" is read out as "Cancel".
QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(QString(caption).remove('&'));
    return b;
}

// Rebuilds the lister's record from the node's roles. A role that was not set reads as empty or
// false, so a node newly made by RemoveProperty counts as neither object nor persistent.
TWizardProperty propertyOf(const QTreeWidgetItem *node)
{
    return {node->data(0, NameRole).toByteArray(), node->data(0, TypeRole).toByteArray(),
            node->data(0, ObjectRole).toBool(), node->data(0, PersistentRole).toBool()};
}

// True while the node's fields have not been loaded. ExpandNode uses it to open a node only once,
// and AddColumns to choose between asking the lister and walking the existing children.
bool hasPlaceholder(const QTreeWidgetItem *node)
{
    return node->childCount() == 1 && node->child(0)->text(0) == Placeholder;
}

} // namespace

// Adds the pages in step order, because ShowStep turns a step number straight into a page index.
// Widgets created without a parent get one when their layout is installed or their page joins the
// stack. The command buttons call the public methods, so a click and a direct call take the same
// path.
TQueryWizardForm::TQueryWizardForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(CaptionBase);
    auto *layout = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    layout->addWidget(FPages);

    // Step 1: name, description, parameters.
    {
        auto *page = new QWidget;
        auto *form = new QVBoxLayout(page);
        FName = new QLineEdit;
        FDescription = new QPlainTextEdit;
        FParams = new QLineEdit;
        form->addWidget(BuddyLabel(tr("Query Name:"), FName));
        form->addWidget(FName);
        form->addWidget(BuddyLabel(tr("Query Description:"), FDescription));
        form->addWidget(FDescription);
        form->addWidget(BuddyLabel(tr("Query Parameters (delimited with commas):"), FParams));
        form->addWidget(FParams);
        FPages->addWidget(page);
    }
    // Step 2: columns.
    {
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        v->addWidget(new QLabel(tr("Select the columns you wish to include into query result table. Use Up and Down "
                                   "buttons to define columns order:")));
        auto *h = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        FTree = new QTreeWidget;
        FTree->setHeaderHidden(true);
        left->addWidget(BuddyLabel(tr("Available Properties:"), FTree));
        left->addWidget(FTree);
        auto *buttons = new QVBoxLayout;
        QPushButton *add = button(tr("Add Property"), page);
        QPushButton *remove = button(tr("Remove Property"), page);
        QPushButton *addAll = button(tr("Add All Properties"), page);
        QPushButton *removeAll = button(tr("Remove All Properties"), page);
        QPushButton *up = button(tr("Move Up"), page);
        QPushButton *down = button(tr("Move Down"), page);
        for (QPushButton *b : {add, remove, addAll, removeAll, up, down})
            buttons->addWidget(b);
        buttons->addStretch();
        auto *right = new QVBoxLayout;
        FColumns = new QListWidget;
        right->addWidget(BuddyLabel(tr("Query Columns:"), FColumns));
        right->addWidget(FColumns);
        h->addLayout(left);
        h->addLayout(buttons);
        h->addLayout(right);
        v->addLayout(h);
        FPages->addWidget(page);
        connect(add, &QPushButton::clicked, this, [this] { AddProperty(); });
        connect(remove, &QPushButton::clicked, this, [this] { RemoveProperty(); });
        connect(addAll, &QPushButton::clicked, this, [this] { AddAllProperties(); });
        connect(removeAll, &QPushButton::clicked, this, [this] { RemoveAllProperties(); });
        connect(up, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
        connect(down, &QPushButton::clicked, this, [this] { MoveColumn(1); });
        // Fields are loaded when a node is first opened. The root has no placeholder, so opening
        // it changes nothing here.
        connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { ExpandNode(node); });
    }
    // Step 3: conditions.
    {
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        auto *group = new QGroupBox(tr(" Condition "));
        auto *g = new QHBoxLayout(group);
        FField = new QComboBox;
        // The list offers just the class's direct properties; being editable, the box also takes a
        // typed path through an object.
        FField->setEditable(true);
        FCondition = new QComboBox;
        // AddCondition looks the operator up by the caption shown here, so the captions are keys
        // and stay untranslated.
        for (const TQueryCondition &c : QueryConditions())
            FCondition->addItem(QString::fromLatin1(c.Caption));
        FExpression = new QComboBox;
        FExpression->setEditable(true);
        for (auto [caption, box] : {std::pair{tr("Field name:"), FField}, std::pair{tr("Condition:"), FCondition},
                                    std::pair{tr("Expression:"), FExpression}}) {
            auto *col = new QVBoxLayout;
            col->addWidget(BuddyLabel(caption, box));
            col->addWidget(box);
            g->addLayout(col);
        }
        QPushButton *andButton = button(tr("AND"), group);
        QPushButton *orButton = button(tr("OR"), group);
        g->addWidget(andButton);
        g->addWidget(orButton);
        v->addWidget(group);
        FConditions = new QTreeWidget;
        FConditions->setRootIsDecorated(false);
        FConditions->setHeaderLabels({QString(), tr("Field name"), tr("Condition"), tr("Expression")});
        v->addWidget(BuddyLabel(tr("Conditions summary:"), FConditions));
        v->addWidget(FConditions);
        QPushButton *del = button(tr("Delete"), page);
        v->addWidget(del);
        FPages->addWidget(page);
        // The connector belongs to the new row and joins it to the rows above, hence one add
        // button per connector.
        connect(andButton, &QPushButton::clicked, this, [this] { AddCondition("AND"); });
        connect(orButton, &QPushButton::clicked, this, [this] { AddCondition("OR"); });
        connect(del, &QPushButton::clicked, this, [this] { DeleteCondition(); });
    }
    // Step 4: order.
    {
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        auto *group = new QGroupBox(tr(" Order By "));
        auto *g = new QHBoxLayout(group);
        FOrderField = new QComboBox;
        FOrderField->setEditable(true);
        FDirection = new QComboBox;
        FDirection->addItems({tr("Ascending"), tr("Descending")});
        g->addWidget(BuddyLabel(tr("Field name:"), FOrderField));
        g->addWidget(FOrderField);
        g->addWidget(BuddyLabel(tr("Direction:"), FDirection));
        g->addWidget(FDirection);
        QPushButton *add = button(tr("Add"), group);
        g->addWidget(add);
        v->addWidget(group);
        FOrders = new QTreeWidget;
        FOrders->setRootIsDecorated(false);
        FOrders->setHeaderLabels({tr("Field Name"), tr("Direction")});
        v->addWidget(BuddyLabel(tr("Order Summary:"), FOrders));
        v->addWidget(FOrders);
        QPushButton *del = button(tr("Delete"), page);
        v->addWidget(del);
        FPages->addWidget(page);
        connect(add, &QPushButton::clicked, this, [this] { AddOrder(); });
        connect(del, &QPushButton::clicked, this, [this] { DeleteOrder(); });
    }

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    FBack = button(tr("<< &Back"), this);
    FNext = button(tr("&Next >>"), this);
    QPushButton *cancel = button(tr("&Cancel"), this);
    bottom->addWidget(FBack);
    bottom->addWidget(FNext);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    connect(FBack, &QPushButton::clicked, this, [this] { BackBtnClick(); });
    connect(FNext, &QPushButton::clicked, this, [this] { NextBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The class and the lister are stored first because FillColumnsTree reads both. The field boxes
// are filled before the tree is sorted, so they keep the lister's order while the tree becomes
// alphabetical. Calling this again brings back nodes that had moved to the column list, but does
// not empty that list; RemoveAllProperties does so itself.
void TQueryWizardForm::SetQueryClass(const QByteArray &className, TPropertyLister lister,
                                     std::function<bool(const QByteArray &)> queryExists)
{
    FClassName = className;
    FLister = std::move(lister);
    FQueryExists = std::move(queryExists);
    FillColumnsTree();
    FField->clear();
    FOrderField->clear();
    for (int i = 0; i < FRoot->childCount(); ++i) {
        FField->addItem(FRoot->child(i)->text(0));
        FOrderField->addItem(FRoot->child(i)->text(0));
    }
    FTree->sortItems(0, Qt::AscendingOrder);
    FDirection->setCurrentIndex(0);
}

// clear() deletes the old root with all its nodes, so FRoot is replaced at once and node pointers
// kept from before are no longer valid. Without a lister the tree is just an empty root.
void TQueryWizardForm::FillColumnsTree()
{
    FTree->clear();
    FRoot = new QTreeWidgetItem(FTree, {tr("Properties")});
    if (FLister)
        AddPropertyNodes(FRoot, FClassName, {});
    FRoot->setExpanded(true);
}

// Needs a callable FLister. The separator becomes part of the node's text, so joining the texts
// from the top down gives the column path: "Home" and "_City" make "Home_City". Object properties
// get a dummy child instead of their fields, so a class that refers to itself is not walked
// endlessly.
void TQueryWizardForm::AddPropertyNodes(QTreeWidgetItem *parent, const QByteArray &className,
                                        const QByteArray &separator)
{
    const int depth = parent == FRoot ? 1 : parent->data(0, DepthRole).toInt() + 1;
    for (const TWizardProperty &p : FLister(className)) {
        auto *node = new QTreeWidgetItem(parent, {text(separator + p.Name)});
        // The role holds the bare name, while the node's text has the separator in front.
        node->setData(0, NameRole, p.Name);
        node->setData(0, TypeRole, p.Type);
        node->setData(0, ObjectRole, p.Object);
        node->setData(0, PersistentRole, p.Persistent);
        node->setData(0, DepthRole, depth);
        if (p.Object)
            new QTreeWidgetItem(node, {QString::fromLatin1(Placeholder)});
    }
}

// Replaces the placeholder by the fields of the node's class, unless that class is already on
// the node's path or the path is as deep as the wizard goes: then the node is a leaf.
void TQueryWizardForm::ExpandNode(QTreeWidgetItem *node)
{
    if (!node || !hasPlaceholder(node))
        return;
    // takeChild hands the dummy over to the caller, hence the delete. It goes before the checks
    // below, so a node that may not open loses its arrow and is later added as a single column.
    delete node->takeChild(0);
    const TWizardProperty p = propertyOf(node);
    // The root has no TypeRole, so the wizard's own class is compared separately and the loop
    // covers the ancestors in between. For class Person, a property of type Company opens, but a
    // field of Company that is of type Person does not.
    bool circular = p.Type == FClassName;
    for (QTreeWidgetItem *up = node->parent(); up && up != FRoot; up = up->parent())
        circular = circular || up->data(0, TypeRole).toByteArray() == p.Type;
    if (circular || node->data(0, DepthRole).toInt() >= WizardMaxDepth)
        return;
    // Fields of a persistent class are reached through a reference and joined with "->", those of
    // an embedded object with "_". The swap to %String affects only the class that is asked for;
    // the node's TypeRole stays as it was.
    AddPropertyNodes(node, p.Type == "%CacheString" ? QByteArray("%String") : p.Type, p.Persistent ? "->" : "_");
    node->sortChildren(0, Qt::AscendingOrder);
}

// Walks from the parent up to, but not including, the root and puts each text in front. For
// "Employer", "->Address", "_City" the prefix of the last node is "Employer->Address".
QByteArray TQueryWizardForm::NodePrefix(QTreeWidgetItem *node) const
{
    QByteArray prefix;
    for (QTreeWidgetItem *up = node->parent(); up && up != FRoot; up = up->parent())
        prefix = bytes(up->text(0)) + prefix;
    return prefix;
}

// Appends the rows for a node and what lies below it, in tree order. An unopened object node is
// resolved through PropertyColumns, a node without children gives one row, and an opened node
// recurses into the children it still has, so fields already moved to the list are not repeated.
// path holds the types above the node, starting with the wizard's class, and not the node's own.
void TQueryWizardForm::AddColumns(QTreeWidgetItem *node, const QByteArray &prefix, int depthLeft,
                                  QList<QByteArray> &path)
{
    const QByteArray columnText = prefix + bytes(node->text(0));
    if (hasPlaceholder(node)) {
        // Never expanded: the same rule as the tree's expansion, without building nodes.
        for (const TWizardColumn &c : PropertyColumns(propertyOf(node), columnText, FLister, depthLeft, path)) {
            auto *item = new QListWidgetItem(text(c.Text), FColumns);
            item->setData(NameRole, c.PropertyName);
            item->setData(TypeRole, c.PropertyType);
        }
        return;
    }
    if (node->childCount() == 0) {
        auto *item = new QListWidgetItem(text(columnText), FColumns);
        item->setData(NameRole, node->data(0, NameRole));
        item->setData(TypeRole, node->data(0, TypeRole));
        return;
    }
    // The type is on the path only while the children are handled, so the node's siblings start
    // from the same path. Each level down has one less depth to spend.
    path.append(node->data(0, TypeRole).toByteArray());
    for (int i = 0; i < node->childCount(); ++i)
        AddColumns(node->child(i), columnText, depthLeft - 1, path);
    path.removeLast();
}

// Moves the selected node to the column list. The root is no property and is refused. Deleting the
// node also removes its children and takes it out of its parent, so it cannot be added twice.
void TQueryWizardForm::AddProperty()
{
    QTreeWidgetItem *node = FTree->currentItem();
    if (!node || node == FRoot)
        return;
    QList<QByteArray> path{FClassName};
    for (QTreeWidgetItem *up = node->parent(); up && up != FRoot; up = up->parent())
        path.append(up->data(0, TypeRole).toByteArray());
    // A node at depth 1 gets the full WizardMaxDepth, as in AddAllProperties; one at depth 3 gets
    // two levels fewer.
    AddColumns(node, NodePrefix(node), WizardMaxDepth + 1 - node->data(0, DepthRole).toInt(), path);
    delete node;
}

void TQueryWizardForm::AddAllProperties()
{
    QList<QByteArray> path{FClassName};
    // Takes child 0 each time, because deleting it moves the next one up; the loop ends when the
    // root is empty.
    while (FRoot->childCount() > 0) {
        QTreeWidgetItem *node = FRoot->child(0);
        AddColumns(node, {}, WizardMaxDepth, path);
        delete node;
    }
}

// Compares the whole text with its separator, so "->Name" and "_Name" are different children. A
// new child has only its text; RemoveProperty sets the roles.
QTreeWidgetItem *TQueryWizardForm::FindOrAddChild(QTreeWidgetItem *parent, const QByteArray &childText)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text(childText))
            return parent->child(i);
    return new QTreeWidgetItem(parent, {text(childText)});
}

// Puts the selected column back into the tree. The row's flat text is split into steps, and each
// step is found or created below the one before: "Employer->Name" goes below "Employer" even if
// that node was deleted when its columns were added.
void TQueryWizardForm::RemoveProperty()
{
    QListWidgetItem *column = FColumns->currentItem();
    if (!column)
        return;
    QTreeWidgetItem *node = FRoot;
    int depth = 0;
    for (const TPathStep &step : SplitColumnPath(bytes(column->text()))) {
        node = FindOrAddChild(node, step.Separator + step.Name);
        // New nodes have no depth yet, and ExpandNode and AddProperty count on it, so it is set
        // along the path, starting at 1.
        node->setData(0, DepthRole, ++depth);
        if (node->data(0, NameRole).isNull())
            node->setData(0, NameRole, step.Name);
    }
    // The leaf keeps the column's property, so adding it again gives the same row.
    node->setData(0, NameRole, column->data(NameRole));
    node->setData(0, TypeRole, column->data(TypeRole));
    FTree->sortItems(0, Qt::AscendingOrder);
    // Comes last because the row's text and roles are read above.
    delete column;
}

// Rebuilds the tree from the lister instead of moving rows back one by one, so object nodes are
// unopened again. The lister and the callback are passed by value and thus copied before the
// members are assigned. The field boxes and the direction are reset as well.
void TQueryWizardForm::RemoveAllProperties()
{
    SetQueryClass(FClassName, FLister, FQueryExists);
    FColumns->clear();
}

// delta is -1 for up and 1 for down; without a selection, or at either end, nothing moves. The
// target index also holds after the item is taken out: moving row 0 down inserts it at 1, behind
// the former row 1, which is now row 0.
void TQueryWizardForm::MoveColumn(int delta)
{
    const int row = FColumns->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= FColumns->count())
        return;
    QListWidgetItem *item = FColumns->takeItem(row);
    FColumns->insertItem(to, item);
    // Keeps the moved row selected, so repeated clicks carry the same column further.
    FColumns->setCurrentRow(to);
}

// The row stores the operator instead of the caption, and Result passes it on unchanged. The check
// comes before the row is created, so a failure leaves the summary as it was.
void TQueryWizardForm::AddCondition(const QByteArray &connector)
{
    const QByteArray op = ConditionOperator(bytes(FCondition->currentText()));
    if (op.isEmpty())
        throw ETolvanUserError(tr("Choose a condition first."));
    auto *row = new QTreeWidgetItem(FConditions);
    // The new row is already counted, so a count of 1 means it is the first, which has nothing to
    // be joined to.
    row->setText(0, FConditions->topLevelItemCount() == 1 ? QString() : text(connector));
    row->setText(1, FField->currentText());
    row->setText(2, text(op));
    row->setText(3, FExpression->currentText());
}

// With no current row the delete does nothing. When the first row goes, the next one takes its
// place and has to lose its AND or OR; after deleting a later row the first connector is empty
// already.
void TQueryWizardForm::DeleteCondition()
{
    delete FConditions->currentItem();
    if (FConditions->topLevelItemCount() > 0)
        FConditions->topLevelItem(0)->setText(0, QString());
}

void TQueryWizardForm::AddOrder()
{
    new QTreeWidgetItem(FOrders, {FOrderField->currentText(), FDirection->currentText()});
}

void TQueryWizardForm::DeleteOrder() { delete FOrders->currentItem(); }

// Ignores steps out of range, so BackBtnClick needs no check of its own on step 1. The last step
// turns the Next button into Finish, and its accessible name follows the caption.
void TQueryWizardForm::ShowStep(int step)
{
    if (step < 1 || step > StepCount || step == FStep)
        return;
    FStep = step;
    FPages->setCurrentIndex(step - 1);
    FBack->setEnabled(step > 1);
    FNext->setEnabled(true);
    const QString next = step == StepCount ? tr("&Finish") : tr("&Next");
    FNext->setText(next);
    FNext->setAccessibleName(QString(next).remove('&'));
    setWindowTitle(tr("%1 Step %2 of %3").arg(QString::fromLatin1(CaptionBase)).arg(step).arg(StepCount));
}

// Leaving step 1 checks the name and rebuilds the expression choices from the parameters, so
// editing the parameters after going back refreshes step 3. The error is raised before anything
// changes, so the dialog stays on step 1. On the last step the dialog is accepted and the caller
// can read Result.
void TQueryWizardForm::NextBtnClick()
{
    if (FStep == 1) {
        if (FQueryExists && FQueryExists(bytes(FName->text())))
            throw ETolvanUserError(tr("Query with the same name already exists!"));
        FExpression->clear();
        for (const QByteArray &choice : ExpressionChoices(bytes(FParams->text())))
            FExpression->addItem(text(choice));
    }
    if (FStep == StepCount) {
        accept();
        return;
    }
    ShowStep(FStep + 1);
}

void TQueryWizardForm::BackBtnClick() { ShowStep(FStep - 1); }

// Zeroing FStep makes ShowStep refresh the page, buttons and title even if step 1 is showing,
// since it ignores the current step.
void TQueryWizardForm::Clear()
{
    FStep = 0;
    ShowStep(1);
    FName->clear();
    FParams->clear();
    FDescription->clear();
    FColumns->clear();
    FConditions->clear();
    FOrders->clear();
}

// Entries put into the inputs before the dialog is shown are lost here; the class and tree from
// SetQueryClass stay.
void TQueryWizardForm::showEvent(QShowEvent *event)
{
    Clear();
    QDialog::showEvent(event);
}

// Reads the widgets as they stand, so it can be called at any step. Rows are taken from top to
// bottom, which makes the order set by MoveColumn the order of the columns. The first condition
// has an empty connector.
TWizardQuery TQueryWizardForm::Result() const
{
    TWizardQuery q;
    q.ClassName = FClassName;
    q.Name = bytes(FName->text());
    q.Description = bytes(FDescription->toPlainText());
    q.FormalSpec = bytes(FParams->text());
    for (int i = 0; i < FColumns->count(); ++i) {
        const QListWidgetItem *c = FColumns->item(i);
        q.Columns.append({bytes(c->text()), c->data(NameRole).toByteArray(), c->data(TypeRole).toByteArray()});
    }
    for (int i = 0; i < FConditions->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *r = FConditions->topLevelItem(i);
        q.Conditions.append({bytes(r->text(0)), bytes(r->text(1)), bytes(r->text(2)), bytes(r->text(3))});
    }
    for (int i = 0; i < FOrders->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *r = FOrders->topLevelItem(i);
        q.Orders.append({bytes(r->text(0)), bytes(r->text(1))});
    }
    return q;
}

// Goes down one text per level, separators included, as in {"Employer", "->Name"}. A level without
// a match makes node null and it stays null. Fields of an unopened node are not found, and an
// empty list ends on the root, which is reported as null.
QTreeWidgetItem *TQueryWizardForm::FindNode(const QList<QByteArray> &texts) const
{
    QTreeWidgetItem *node = FRoot;
    for (const QByteArray &t : texts) {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == text(t))
                found = node->child(i);
        node = found;
    }
    return node == FRoot ? nullptr : node;
}
