/*
 * Turns clicks on the class editor's pages into dialogs and accepted dialogs into edits, by two
 * routes. Indices, foreign keys, triggers, projections and UDL texts go straight into the class:
 * the dialog works apart from the stored record, MayChange is asked after OK, ClassEdits makes the
 * change, and Changed reports it once the display is up to date. The pickers, the parameter
 * override and the relationship dialog write to the editor's page instead and leave the class
 * alone. A row number in a list doubles as the index into the class's collection, so rows and
 * collection must stay in the same order.
 */
#include "editors/memberedit/view/memberdialogs.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "editors/memberedit/memberrecords.h"
#include "editors/memberedit/memberserver.h"
#include "editors/memberedit/paramedit.h"
#include "editors/memberedit/view/dialogparts.h"
#include "editors/memberedit/view/foreignkeyedit.h"
#include "editors/memberedit/view/indexform.h"
#include "editors/memberedit/view/paramforms.h"
#include "editors/memberedit/view/smallmemberforms.h"
#include "platform/gui/duallistdialog.h"
#include "platform/gui/messageboxes.h"
#include "workspace/classedits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

using namespace dialogparts;

// The editor is held by reference and the connection as a plain pointer, so both must outlive this
// object. Connection may be null: the foreign key and projection dialogs then run without server
// queries.
TMemberDialogs::TMemberDialogs(TClassEditor &Editor, TMConnect *Connection, QObject *parent)
    : QObject(parent), FEditor(Editor), FConnection(Connection)
{
    // The default is in place before any button can be clicked. Run also copes with an emptied
    // RunDialog by calling exec itself.
    RunDialog = [](QDialog &dialog) { return dialog.exec(); };
    // The lists and fields are looked up here, once, so the editor's pages must already hold their
    // widgets. A list that is not found stays null for the life of this object.
    AddButtons();
}

TMemberDialogs::~TMemberDialogs() = default;

namespace {

// Finds a page's widget by object name and type. A missing page, a missing name or a widget of
// another class all give null, so callers test the result and leave out what depends on it.
template <typename W>
W *Control(TClassEditor &editor, const char *page, const char *name)
{
    QWidget *p = editor.Page(QString::fromLatin1(page));
    return p ? p->findChild<W *>(QString::fromLatin1(name)) : nullptr;
}

// A row of buttons below Anchor in its form layout.
QHBoxLayout *ButtonRowBelow(QWidget *Anchor)
{
    // The position is looked up at each call because earlier insertions shift the rows below them.
    // An anchor in form row 3 gets its buttons in row 4.
    auto *row = new QHBoxLayout;
    auto *form = Anchor ? qobject_cast<QFormLayout *>(Anchor->parentWidget()->layout()) : nullptr;
    if (!form)
        return row;
    // getWidgetPosition reports -1 for a widget that the form does not hold directly; the row then
    // goes in at 0, the top of the form.
    int at = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(Anchor, &at, &role);
    form->insertRow(at + 1, QString(), row);
    return row;
}

// Receiver is the context object of the connection, so the click handler goes when the receiver is
// destroyed, even if the button lives on with its page. That matters because the slots passed in
// capture the TMemberDialogs.
QPushButton *AddButton(QHBoxLayout *row, QWidget *parent, const char *name, const QString &caption, QObject *receiver,
                       std::function<void()> slot)
{
    auto *button = Button(parent, QString::fromLatin1(name), caption);
    row->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, receiver, [slot = std::move(slot)] {
        // The commands return void, while the callables handed to Guarded in this code yield true
        // when they finish, hence the wrapper.
        Guarded([&] {
            slot();
            return true;
        });
    });
    return button;
}

// A row outside the list gives no item and leaves the selection alone.
void SelectRow(QTreeWidget *list, int row)
{
    if (QTreeWidgetItem *item = list->topLevelItem(row))
        list->setCurrentItem(item);
}

} // namespace

// Each block depends on its own list, so an editor without one of the pages still gets the buttons
// of the others. The object names given here are how other code can find the buttons, so they are
// more than labels.
void TMemberDialogs::AddButtons()
{
    FIndices = Control<QTreeWidget>(FEditor, "tsClassIndex", "IndicesList");
    FTriggers = Control<QTreeWidget>(FEditor, "tsClassIndex", "listTriggers");
    FForeignKeys = Control<QTreeWidget>(FEditor, "tsClassForeignKeys", "ForeignKeysList");
    FProjections = Control<QTreeWidget>(FEditor, "tsProjections", "ProjectionsList");
    if (FIndices) {
        QHBoxLayout *row = ButtonRowBelow(FIndices);
        QWidget *parent = FIndices->parentWidget();
        AddButton(row, parent, "NewIndexSB", QStringLiteral("New Index"), this, [this] { NewIndex(); });
        AddButton(row, parent, "DelIndexSB", QStringLiteral("Delete Index"), this, [this] { DeleteIndex(); });
        AddButton(row, parent, "EditIndexSB", QStringLiteral("Edit Index"), this, [this] { EditIndex(); });
        // A double-click takes the same path as the Edit button. EditIndex works from the current
        // row, which the click has just set, so the clicked item need not be passed on.
        connect(FIndices, &QTreeWidget::itemDoubleClicked, this,
                [this] { Guarded([this] { return EditIndex(), true; }); });
    }
    if (FTriggers) {
        QHBoxLayout *row = ButtonRowBelow(FTriggers);
        QWidget *parent = FTriggers->parentWidget();
        AddButton(row, parent, "sbNew", QStringLiteral("New SQL Trigger"), this, [this] { NewTrigger(); });
        AddButton(row, parent, "sbDelete", QStringLiteral("Delete SQL Trigger"), this, [this] { DeleteTrigger(); });
        AddButton(row, parent, "sbUp", QStringLiteral("Move Up"), this, [this] { MoveTrigger(-1); });
        AddButton(row, parent, "sbDown", QStringLiteral("Move Down"), this, [this] { MoveTrigger(1); });
        AddButton(row, parent, "sbEdit", QStringLiteral("Edit SQL Trigger"), this, [this] { EditTrigger(); });
        connect(FTriggers, &QTreeWidget::itemDoubleClicked, this,
                [this] { Guarded([this] { return EditTrigger(), true; }); });
    }
    if (FForeignKeys) {
        QHBoxLayout *row = ButtonRowBelow(FForeignKeys);
        QWidget *parent = FForeignKeys->parentWidget();
        AddButton(row, parent, "NewForeignKeySB", QStringLiteral("New Foreign Key"), this, [this] { NewForeignKey(); });
        AddButton(row, parent, "DelForeignKeySB", QStringLiteral("Delete Foreign Key"), this,
                  [this] { DeleteForeignKey(); });
        AddButton(row, parent, "EditForeignKeySB", QStringLiteral("Edit Foreign Key"), this,
                  [this] { EditForeignKey(); });
        connect(FForeignKeys, &QTreeWidget::itemDoubleClicked, this,
                [this] { Guarded([this] { return EditForeignKey(), true; }); });
    }
    if (FProjections) {
        QHBoxLayout *row = ButtonRowBelow(FProjections);
        QWidget *parent = FProjections->parentWidget();
        AddButton(row, parent, "snNewProjection", QStringLiteral("New Projection"), this, [this] { NewProjection(); });
        AddButton(row, parent, "sbEditProjection", QStringLiteral("Edit Projection"), this,
                  [this] { EditProjection(); });
        AddButton(row, parent, "sbDeleteProjection", QStringLiteral("Delete Projection"), this,
                  [this] { DeleteProjection(); });
        connect(FProjections, &QTreeWidget::itemDoubleClicked, this,
                [this] { Guarded([this] { return EditProjection(), true; }); });
    }
    // One row per picker button: the page and field it sits below, its object name, its caption
    // and the command it runs. SelectSuperClasses is overloaded; the type of the command member
    // picks the version without arguments.
    const struct
    {
        const char *page, *field, *button, *caption;
        void (TMemberDialogs::*command)();
    } pickers[] = {
        {"tsClass", "SuperEdit", "sbSelectSuperClasses", "Select superclasses", &TMemberDialogs::SelectSuperClasses},
        {"tsClass", "CompileAfterEdit", "btnCompileAfter", "Select classes", &TMemberDialogs::PickCompileAfter},
        {"tsClass", "edImport", "sbImport", "Select packages", &TMemberDialogs::PickImport},
        {"tsClass", "CDescriptionMemo", "SpeedButton6", "UDL Texts", &TMemberDialogs::EditClassUDLTexts},
        {"tsProperty", "edPropUDLTexts", "sbPropULDTexts", "UDL Texts", &TMemberDialogs::EditPropertyUDLTexts},
        {"tsProperty", "cmbInverse", "ButtonRelationship", "Relationship", &TMemberDialogs::EditRelationship},
    };
    for (const auto &p : pickers) {
        QWidget *field = Control<QWidget>(FEditor, p.page, p.field);
        if (!field)
            continue;
        QHBoxLayout *row = ButtonRowBelow(field);
        // The command is copied into the lambda, since the table and the loop variable are gone by
        // the time the button is clicked.
        auto *button = AddButton(row, field->parentWidget(), p.button, QStringLiteral("..."), this,
                                 [this, c = p.command] { (this->*c)(); });
        // The button shows just three dots, so the caption is given as accessible name and tooltip
        // to tell the pickers apart.
        button->setAccessibleName(QString::fromLatin1(p.caption));
        button->setToolTip(QString::fromLatin1(p.caption));
        if (QByteArrayView(p.button) == "ButtonRelationship")
            button->setText(QStringLiteral("Relationship"));
        // The stretch takes up the spare width, which keeps the button at its own size at the
        // start of the row.
        row->addStretch();
    }
    connect(&FEditor, &TClassEditor::PropertyParameterActivated, this,
            [this](const QByteArray &name) { Guarded([&] { return OverrideParameter(name), true; }); });
}

// ---- Helpers

TCacheClass *TMemberDialogs::CurrentClass() const { return FEditor.Target().Class; }

// Null unless the page shows a property that the class itself defines. An inherited one belongs to
// a superclass, and editing it here would change that class under the wrong undo entry.
TCacheProperty *TMemberDialogs::CurrentProperty() const
{
    const TPageTarget &t = FEditor.Target();
    return t.Kind == ckProperty && !t.Inherited ? MemberAs<TCacheProperty>(t.Member) : nullptr;
}

// Without the IsCurrentObjectLocked hook, nothing counts as read-only.
bool TMemberDialogs::ReadOnly() const { return FEditor.IsCurrentObjectLocked && FEditor.IsCurrentObjectLocked(); }

// The lookup may be unset; EditRelationship tests it before calling it directly.
TFindClass TMemberDialogs::FindClass() const { return FEditor.Hooks().FindLoadedClass; }

int TMemberDialogs::Run(QDialog &Dialog) { return RunDialog ? RunDialog(Dialog) : Dialog.exec(); }

void TMemberDialogs::Changed(TCacheClass &Class)
{
    // The edit is in the class already, as its own undo entry: nothing is left pending on the
    // pages for Apply Changes.
    if (ClassEdited)
        ClassEdited(Class);
}

// Gives -1 for a missing list, no current item, or a current item that is not selected. The last
// case is real: Qt keeps an item current after its selection is cleared, and Delete must not act
// on a row that is not highlighted.
int TMemberDialogs::SelectedRow(QTreeWidget *List) const
{
    if (!List || !List->currentItem() || !List->currentItem()->isSelected())
        return -1;
    return List->indexOfTopLevelItem(List->currentItem());
}

// Collects the names over the class and its superclasses, keeping the first of equal ones, so an
// overridden property is offered once. A class with Name and Age whose superclass has Name and ID
// gives three names, not four. The comparison is case-sensitive.
QList<QByteArray> TMemberDialogs::PropertyNames(const TCacheClass &Class) const
{
    QList<QByteArray> names;
    for (const TCacheClass *c : ClassAndSupers(Class, FindClass()))
        for (const TCacheProperty &p : c->Properties)
            if (!names.contains(p.Name))
                names.append(p.Name);
    return names;
}

// Adds the rows in collection order, which the Edit and Delete commands rely on when they use a
// row as an index; sorting a list would make them act on the wrong member. Clearing comes before
// the class test so that no rows of a former class remain when there is none. It also drops the
// selection, which is why callers select a row again afterwards.
void TMemberDialogs::FillLists()
{
    TCacheClass *c = CurrentClass();
    for (QTreeWidget *list : {FIndices, FTriggers, FForeignKeys, FProjections})
        if (list)
            list->clear();
    if (!c)
        return;
    if (FIndices)
        for (const TCacheIndex &i : c->Indices)
            new QTreeWidgetItem(FIndices, {U(i.Name), U(i.Properties)});
    if (FTriggers)
        for (const TCacheTrigger &t : c->Triggers)
            new QTreeWidgetItem(FTriggers, {U(t.Name), U(t.Event), U(t.Time)});
    if (FForeignKeys)
        for (const TForeignKey &k : c->ForeignKeys)
            new QTreeWidgetItem(FForeignKeys, {U(k.Name), U(k.Properties)});
    if (FProjections)
        for (const TCacheProjection &j : c->Projections)
            new QTreeWidgetItem(FProjections, {U(j.Name), U(j.Type)});
}

// ---- Indices

void TMemberDialogs::NewIndex()
{
    TCacheClass *c = CurrentClass();
    if (!c || ReadOnly())
        return;
    // No name ends the command before a dialog opens.
    const std::optional<QByteArray> name = NewIndexName(*c, FindClass());
    if (!name)
        return;
    TCacheIndex index;
    index.Name = *name;
    index.ClassName = c->Name;
    // The form is given a pointer to the local record, which is declared first and so outlives it.
    // FindClass, the owner class and the server version are set before SetIndex, so they are there
    // when the record is loaded.
    TIndexForm form(QApplication::activeWindow());
    form.FindClass = FindClass();
    form.SetOwnerClass(c);
    form.SetServerVersion(FEditor.Versions().Version);
    form.SetIndex(&index);
    // The record joins the class on OK only: Cancel leaves the class as it was.
    if (Run(form) != QDialog::Accepted)
        return;
    // Asked after OK and not at the start, so that looking at the dialog and cancelling never asks
    // for the class's lock.
    if (!MayChange(*c))
        return;
    ClassEdits::AddCopy(*c, &index);
    FillLists();
    // The new record is taken to be the last of the collection, so its row is Count - 1, read
    // after the addition.
    SelectRow(FIndices, c->Indices.Count() - 1);
    Changed(*c);
}

// The form edits a copy, and the stored index is replaced when the copy differs. OK without a
// change therefore asks for no lock and adds no undo entry.
void TMemberDialogs::EditIndex()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FIndices);
    if (!c || row < 0 || row >= c->Indices.Count())
        return;
    // Read once before the dialog: the form needs it to lock its controls, and the same answer
    // decides after OK whether anything is written.
    const bool readOnly = ReadOnly();
    TIndexForm form(QApplication::activeWindow());
    form.FindClass = FindClass();
    form.SetOwnerClass(c);
    form.SetServerVersion(FEditor.Versions().Version);
    form.SetReadOnly(readOnly);
    TCacheIndex edited = c->Indices[row];
    form.SetIndex(&edited);
    if (Run(form) != QDialog::Accepted || readOnly || edited == c->Indices[row])
        return;
    if (!MayChange(*c))
        return;
    // The record is assigned in place, so it keeps its position in the collection and the row
    // still matches it after the refill.
    ClassEdits::ChangeMember(*c, &c->Indices[row], [&] { c->Indices[row] = edited; });
    FillLists();
    SelectRow(FIndices, row);
    Changed(*c);
}

void TMemberDialogs::DeleteIndex()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FIndices);
    if (!c || row < 0 || row >= c->Indices.Count() || ReadOnly())
        return;
    if (!MayChange(*c))
        return;
    // The class loses the record first, then the list loses the same row, so later rows and
    // indexes move up together: after deleting row 1 of three, the old row 2 is number 1 in both.
    // takeTopLevelItem hands the item over to the caller, hence the delete.
    ClassEdits::DeleteMember(*c, &c->Indices[row]);
    delete FIndices->takeTopLevelItem(row);
    Changed(*c);
}

// ---- Foreign keys

void TMemberDialogs::NewForeignKey()
{
    TCacheClass *c = CurrentClass();
    if (!c || ReadOnly())
        return;
    const std::optional<QByteArray> name = NewForeignKeyName(*c, FindClass());
    if (!name)
        return;
    TForeignKey key;
    key.Name = *name;
    key.ClassName = c->Name;
    // Declared before the form, so it is destroyed after it: the form holds a plain pointer to the
    // queries. Without a connection that pointer is null.
    std::unique_ptr<TMemberQueries> queries;
    if (FConnection)
        queries = std::make_unique<TMemberQueries>(*FConnection, FEditor.Versions().Major);
    TForeignKeyEdit form(queries.get(), QApplication::activeWindow());
    form.FindClass = FindClass();
    form.LoadForeignKey(c, key, PropertyNames(*c));
    if (Run(form) != QDialog::Accepted)
        return;
    // Unlike the index form, this one keeps its values to itself until StoreForeignKey copies them
    // into the record, so this must come before the record is added.
    form.StoreForeignKey(key);
    if (!MayChange(*c))
        return;
    ClassEdits::AddCopy(*c, &key);
    FillLists();
    SelectRow(FForeignKeys, c->ForeignKeys.Count() - 1);
    Changed(*c);
}

// The name is locked in the dialog, so an edit can't clash with another key and the row needs just
// its properties column refreshed. The selection survives because the list is not refilled.
void TMemberDialogs::EditForeignKey()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FForeignKeys);
    if (!c || row < 0 || row >= c->ForeignKeys.Count())
        return;
    std::unique_ptr<TMemberQueries> queries;
    if (FConnection)
        queries = std::make_unique<TMemberQueries>(*FConnection, FEditor.Versions().Major);
    TForeignKeyEdit form(queries.get(), QApplication::activeWindow());
    form.FindClass = FindClass();
    form.ForeignKeyNameEdit->setReadOnly(true);
    form.LoadForeignKey(c, c->ForeignKeys[row], PropertyNames(*c));
    if (Run(form) != QDialog::Accepted || ReadOnly())
        return;
    // Starts from the stored key, so any field that StoreForeignKey does not set keeps its value
    // and does not show up as a change in the comparison.
    TForeignKey edited = c->ForeignKeys[row];
    form.StoreForeignKey(edited);
    if (edited == c->ForeignKeys[row])
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeMember(*c, &c->ForeignKeys[row], [&] { c->ForeignKeys[row] = edited; });
    if (QTreeWidgetItem *item = FForeignKeys->topLevelItem(row))
        item->setText(1, U(c->ForeignKeys[row].Properties));
    Changed(*c);
}

void TMemberDialogs::DeleteForeignKey()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FForeignKeys);
    if (!c || row < 0 || row >= c->ForeignKeys.Count() || ReadOnly())
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::DeleteMember(*c, &c->ForeignKeys[row]);
    delete FForeignKeys->takeTopLevelItem(row);
    Changed(*c);
}

// ---- SQL triggers

void TMemberDialogs::NewTrigger()
{
    TCacheClass *c = CurrentClass();
    if (!c || ReadOnly())
        return;
    TCacheTrigger trigger;
    trigger.Name = NewTriggerName(*c, FindClass());
    trigger.ClassName = c->Name;
    TSQLTriggerForm form(QApplication::activeWindow());
    form.SetTrigger(&trigger);
    if (Run(form) != QDialog::Accepted)
        return;
    // The name is checked after the dialog because the form works on the record itself and may
    // have changed the proposed name. On a clash the message is shown and the entry is dropped;
    // the dialog does not open again.
    const QString clash = TriggerNameClash(*c, {}, trigger.Name, FindClass());
    if (!clash.isEmpty()) {
        ShowInfo(clash);
        return;
    }
    // The new trigger goes to the end: with three triggers present its Order is "4". It is set
    // before the record is handed to AddCopy, since later changes to the local one would not reach
    // the class.
    trigger.Order = QByteArray::number(c->Triggers.Count() + 1);
    if (!MayChange(*c))
        return;
    ClassEdits::AddCopy(*c, &trigger);
    FillLists();
    SelectRow(FTriggers, c->Triggers.Count() - 1);
    Changed(*c);
}

// A read-only class can still be looked at: the dialog opens, and OK then ends without writing.
// The form works on a copy, so a name clash or a refused lock leaves the stored trigger as it was.
void TMemberDialogs::EditTrigger()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FTriggers);
    if (!c || row < 0 || row >= c->Triggers.Count())
        return;
    TCacheTrigger edited = c->Triggers[row];
    TSQLTriggerForm form(QApplication::activeWindow());
    form.SetTrigger(&edited);
    if (Run(form) != QDialog::Accepted || ReadOnly())
        return;
    // The stored name goes along with the edited one, so the check knows which trigger is being
    // edited.
    const QString clash = TriggerNameClash(*c, c->Triggers[row].Name, edited.Name, FindClass());
    if (!clash.isEmpty()) {
        ShowInfo(clash);
        return;
    }
    if (edited == c->Triggers[row])
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeMember(*c, &c->Triggers[row], [&] { c->Triggers[row] = edited; });
    // Unlike a foreign key edit, this can change more than one column, so the lists are refilled
    // and the row selected again.
    FillLists();
    SelectRow(FTriggers, row);
    Changed(*c);
}

void TMemberDialogs::DeleteTrigger()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FTriggers);
    if (!c || row < 0 || row >= c->Triggers.Count() || ReadOnly())
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::DeleteMember(*c, &c->Triggers[row]);
    delete FTriggers->takeTopLevelItem(row);
    Changed(*c);
}

// Swaps the selected trigger with the one Delta rows away, then numbers them all from 1. With A,
// B, C and C selected, a Delta of -1 gives row 2 and to 1; the result is A, C, B with Orders 1, 2,
// 3, and C stays selected at row 1.
void TMemberDialogs::MoveTrigger(int Delta)
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FTriggers);
    const int to = row + Delta;
    // Row needs its own test: with nothing selected, Move Down gives -1 + 1 = 0, a valid target. A
    // move beyond either end does nothing.
    if (!c || row < 0 || row >= c->Triggers.Count() || to < 0 || to >= c->Triggers.Count() || ReadOnly())
        return;
    // The class's list follows the rows, and each trigger's Order its position: one edit of the
    // whole list.
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeContent(*c, [&] {
        // Take and Add pass ownership of the trigger objects, so the triggers are moved out and
        // back rather than copied. The collection is empty in between, which is why it all happens
        // inside the one ChangeContent call.
        std::vector<std::unique_ptr<TCacheTrigger>> all;
        while (!c->Triggers.IsEmpty())
            all.push_back(c->Triggers.Take(0));
        std::swap(all[size_t(row)], all[size_t(to)]);
        int order = 0;
        for (auto &t : all) {
            t->Order = QByteArray::number(++order);
            c->Triggers.Add(std::move(t));
        }
    });
    FillLists();
    SelectRow(FTriggers, to);
    Changed(*c);
}

// ---- Projections

namespace {

void SetUpProjectionsForm(TProjectionsForm &form, TMConnect *connection, int major)
{
    if (!connection)
        return;
    // Shared, because the form's callback holds the queries after this function returns; a
    // std::function must be copyable, so a unique_ptr could not be captured. The connection is
    // captured as a plain pointer and must outlive the form.
    auto queries = std::make_shared<TMemberQueries>(*connection, major);
    form.ProjectionTypes = [queries] { return queries->Subclasses("%Projection.AbstractProjection"); };
    form.LoadDefinitions = [connection](const QByteArray &name) { return LoadParameterDefinitions(*connection, name); };
}

} // namespace

void TMemberDialogs::NewProjection()
{
    TCacheClass *c = CurrentClass();
    if (!c || ReadOnly())
        return;
    const std::optional<QByteArray> name = NewProjectionName(*c);
    if (!name)
        return;
    TCacheProjection projection;
    projection.Name = *name;
    projection.ClassName = c->Name;
    TProjectionsForm form(QApplication::activeWindow());
    SetUpProjectionsForm(form, FConnection, FEditor.Versions().Major);
    form.SetProjection(projection);
    if (Run(form) != QDialog::Accepted)
        return;
    // The name may have been changed in the form, so the one it returns is checked, not the one
    // proposed at the start.
    if (c->IndexOfProjection(form.Projection().Name) >= 0) {
        ShowInfo(QStringLiteral("Projection with the same name already exists!"));
        return;
    }
    if (!MayChange(*c))
        return;
    // Projections change through ChangeContent, where the other lists use AddCopy, ChangeMember
    // and DeleteMember. The form is still alive here, so its projection can be read inside the
    // edit.
    ClassEdits::ChangeContent(*c, [&] { c->Projections.Add(form.Projection()); });
    FillLists();
    SelectRow(FProjections, c->Projections.Count() - 1);
    Changed(*c);
}

// With the name locked no duplicate check is needed, and only the type column can be out of date.
// The form itself tells whether anything changed, so OK on an untouched dialog writes nothing.
void TMemberDialogs::EditProjection()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FProjections);
    if (!c || row < 0 || row >= c->Projections.Count())
        return;
    TProjectionsForm form(QApplication::activeWindow());
    SetUpProjectionsForm(form, FConnection, FEditor.Versions().Major);
    form.SetNameReadOnly(true);
    form.SetProjection(c->Projections[row]);
    if (Run(form) != QDialog::Accepted || ReadOnly() || !form.Changed())
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeContent(*c, [&] { c->Projections[row] = form.Projection(); });
    if (QTreeWidgetItem *item = FProjections->topLevelItem(row))
        item->setText(1, U(c->Projections[row].Type));
    Changed(*c);
}

void TMemberDialogs::DeleteProjection()
{
    TCacheClass *c = CurrentClass();
    const int row = SelectedRow(FProjections);
    if (!c || row < 0 || row >= c->Projections.Count() || ReadOnly())
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeContent(*c, [&] { c->Projections.Delete(row); });
    delete FProjections->takeTopLevelItem(row);
    Changed(*c);
}

// ---- UDL texts

namespace {

// Runs the UDL text editor on a copy of Texts; true (and Texts replaced) on OK with a change.
bool EditUDLTexts(TCacheUDLTexts &Texts, const QByteArray &ClassName, const std::function<int(QDialog &)> &run)
{
    TUDLTextsForm form(QApplication::activeWindow());
    form.SetTexts(Texts);
    if (run(form) != QDialog::Accepted)
        return false;
    TCacheUDLTexts edited = form.Texts();
    // Texts that come back without a class name are given the owner's before the comparison, so
    // what is compared is exactly what would be stored.
    for (TCacheUDLTextDefinition &t : edited)
        if (t.ClassName.isEmpty())
            t.ClassName = ClassName;
    if (edited == Texts)
        return false;
    Texts = edited;
    return true;
}

} // namespace

// Works on a copy, so the dialog can be opened for a read-only class too: ReadOnly is tested after
// it closes, and the edited copy is then dropped.
void TMemberDialogs::EditClassUDLTexts()
{
    TCacheClass *c = CurrentClass();
    if (!c)
        return;
    TCacheUDLTexts texts = c->UDLTexts;
    if (!EditUDLTexts(texts, c->Name, [this](QDialog &d) { return Run(d); }) || ReadOnly())
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeContent(*c, [&] { c->UDLTexts = texts; });
    Changed(*c);
}

void TMemberDialogs::EditPropertyUDLTexts()
{
    TCacheClass *c = CurrentClass();
    TCacheProperty *p = CurrentProperty();
    if (!c || !p)
        return;
    TCacheUDLTexts texts = p->UDLTexts;
    if (!EditUDLTexts(texts, c->Name, [this](QDialog &d) { return Run(d); }) || ReadOnly())
        return;
    if (!MayChange(*c))
        return;
    ClassEdits::ChangeMember(*c, p, [&] { p->UDLTexts = texts; });
    // The page's field shows just whether the property has texts, not the texts themselves, and
    // has to be updated by hand because the edit went past the page into the property.
    if (auto *field = Control<QLineEdit>(FEditor, "tsProperty", "edPropUDLTexts"))
        field->setText(p->UDLTexts.IsEmpty() ? QStringLiteral("[None]") : QStringLiteral("[UDLTexts]"));
    Changed(*c);
}

// ---- Parameter override

void TMemberDialogs::OverrideParameter(const QByteArray &Name)
{
    if (!CurrentClass() || ReadOnly())
        return;
    // The values come from the editor's rows, not from the class, so parameter changes still
    // pending on the page are what the dialog shows. A name without a row ends the command.
    const QList<TPropertyParameterRow> &rows = FEditor.PropertyParameters();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.Name == Name; });
    if (row == rows.end())
        return;
    QList<const TCacheParameter *> typeParameters;
    if (TCacheClass *type = FEditor.PropertyTypeClass())
        for (const TCacheParameter &p : type->Parameters)
            typeParameters.append(&p);
    // Stands in when the type class is not available or does not define the parameter: the dialog
    // still opens, with a bare definition. It is declared out here because definition may point to
    // it until the end of the method.
    TCacheParameter none;
    none.Name = Name;
    const TCacheParameter *definition = PropertyParameterDefinition(typeParameters, Name);
    if (!definition)
        definition = &none;
    TOverrideForm form(U(Name), row->Set, QApplication::activeWindow());
    form.SetupEditor(ParamEditorKind(*definition, FEditor.Versions().Version), definition->Flags,
                     definition->Constraint);
    form.SetValue(row->Value);
    if (Run(form) != QDialog::Accepted)
        return;
    // Clearing the override puts the definition's default back in the row and marks it as not set.
    // If the default is 50 and the override was 80, the row returns to 50. Both branches write to
    // the editor's row, so MayChange and Changed play no part.
    if (form.Overridden())
        FEditor.SetPropertyParameter(Name, form.GetValue(), true);
    else
        FEditor.SetPropertyParameter(Name, definition->Default, false);
}

// ---- Pickers

QByteArray TMemberDialogs::SelectSuperClasses(const QByteArray &CurrentList)
{
    // Names in the list qualify as the server lists them; the class's package is not known here.
    const int major = FEditor.Versions().Major;
    // Without LoadedClassNames the form opens with no classes on offer. On Cancel the caller gets
    // its own list back and can detect a change by comparing.
    TSelectSuperclassesForm form(
        LoadedClassNames ? LoadedClassNames() : QList<QByteArray>{}, CurrentList,
        [major](const QByteArray &name) { return FullClassName(name, major); }, QApplication::activeWindow());
    return Run(form) == QDialog::Accepted ? form.Result() : CurrentList;
}

void TMemberDialogs::SelectSuperClasses()
{
    auto *edit = Control<QLineEdit>(FEditor, "tsClass", "SuperEdit");
    if (!edit || !CurrentClass())
        return;
    const QByteArray current = S(edit->text());
    const QByteArray chosen = SelectSuperClasses(current);
    // The field is left alone when the list is the same, so opening the picker and pressing OK
    // does not count as an edit.
    if (chosen != current && !ReadOnly())
        edit->setText(U(chosen)); // the page counts the change
}

namespace {

// Writes the chosen names back as one comma list without spaces, such as A.B,C.D. The dialog may
// be opened for a read-only class, but its result is then ignored.
void RunPicker(QLineEdit *edit, const QString &title, const TPickerLists &lists,
               const std::function<int(QDialog &)> &run, bool readOnly)
{
    TDualListDialog dialog(title, U(lists.Offered), U(lists.Used), QApplication::activeWindow());
    if (run(dialog) != QDialog::Accepted || readOnly)
        return;
    edit->setText(dialog.Chosen().join(','));
}

} // namespace

void TMemberDialogs::PickCompileAfter()
{
    auto *edit = Control<QLineEdit>(FEditor, "tsClass", "CompileAfterEdit");
    if (!edit || !CurrentClass())
        return;
    // The names already in the field and the loaded classes are sorted into the used and offered
    // sides, so the picker starts from the field's text, including changes not yet applied.
    RunPicker(
        edit, QStringLiteral("Select classes"),
        CompileAfterLists(S(edit->text()), LoadedClassNames ? LoadedClassNames() : QList<QByteArray>{}),
        [this](QDialog &d) { return Run(d); }, ReadOnly());
}

void TMemberDialogs::PickImport()
{
    auto *edit = Control<QLineEdit>(FEditor, "tsClass", "edImport");
    if (!edit || !CurrentClass())
        return;
    RunPicker(
        edit, QStringLiteral("Select packages"),
        ImportLists(S(edit->text()), LoadedClassNames ? LoadedClassNames() : QList<QByteArray>{}),
        [this](QDialog &d) { return Run(d); }, ReadOnly());
}

// ---- Relationship

void TMemberDialogs::EditRelationship()
{
    // The dialog reads from and writes to the page's controls, not the property. These three are
    // required; the fields filled at the end are optional and skipped when absent.
    auto *type = Control<QComboBox>(FEditor, "tsProperty", "TypeCB");
    auto *cardinality = Control<QLabel>(FEditor, "tsProperty", "CardinalityLabel");
    auto *inverse = Control<QLabel>(FEditor, "tsProperty", "InverseLabel");
    TCacheClass *c = CurrentClass();
    if (!type || !cardinality || !inverse || !c || !FindClass())
        return;
    // The inverse is a property of the type's class, so that class must be loaded. A system class
    // is turned down, as are an empty or unknown type name.
    TCacheClass *typeClass = FindClass()(S(type->currentText().trimmed()));
    if (!typeClass || typeClass->System)
        return;
    QStringList inverses;
    for (const TCacheProperty &p : typeClass->Properties)
        inverses.append(U(p.Name));
    TFrmRelationship form(QApplication::activeWindow());
    form.SetValues(U(typeClass->Name), cardinality->text(), inverse->text(), inverses);
    if (Run(form) != QDialog::Accepted || ReadOnly())
        return;
    cardinality->setText(form.Cardinality());
    inverse->setText(form.Inverse());
    // The page's relationship fields take the values too: they are what reaches the property.
    if (auto *box = Control<QComboBox>(FEditor, "tsProperty", "cmbCardinality"))
        box->setCurrentIndex(box->findText(form.Cardinality(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (auto *box = Control<QComboBox>(FEditor, "tsProperty", "cmbInverse"))
        box->setEditText(form.Inverse());
    if (auto *check = Control<QCheckBox>(FEditor, "tsProperty", "cbRelationship"))
        check->setChecked(!form.Cardinality().isEmpty());
    FEditor.SetPaneChanged(true);
}
