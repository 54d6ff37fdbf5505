// The member commands on the class editor's pages without a server: a read-only class is never
// touched, Cancel leaves the class as it was, duplicate names are refused, and the trigger
// order follows the rows.

#include "classmodel/serverops_fixture.h"
#include "editors/classeditor_fixture.h"

#include "classmodel/cacheclass.h"
#include "editors/memberedit/view/foreignkeyedit.h"
#include "editors/memberedit/view/indexform.h"
#include "editors/memberedit/view/memberdialogs.h"
#include "editors/memberedit/view/paramforms.h"
#include "editors/memberedit/view/smallmemberforms.h"
#include "platform/gui/messageboxes.h"
#include "memberdialogs/dialoganswers.h"
#include "support/heldclass.h"
#include "support/sampleclass.h"
#include "workspace/classdocument.h"

#include <QTest>

namespace {

// Fixture for the commands of TMemberDialogs, run on a child class whose superclass is loaded too.
// A test puts its answer to the coming dialog in Work, selects a row, runs a command, then
// compares the class with Before. Shown and Boxes collect the names of the dialogs and the texts
// of the message boxes that came up on the way.
class MemberCommands : public ClassEditorTest
{
protected:
    void SetUp() override
    {
        ClassEditorTest::SetUp();
        using namespace testsupport;
        // The superclass holds one index and one trigger, the names that the duplicate tests run
        // into from the child.
        TSampleClass base(Base, "Fix.Base");
        base.Index("Inherited");
        base.Trigger("BaseTrigger");
        // The child has at least one index, trigger, foreign key and projection, so row 0 exists
        // in the four lists that SelectAll works on. Three triggers leave room for moving one up
        // twice.
        TSampleClass b(Class, "Fix.Child", {With(&Cls::Super, "Fix.Base")});
        b.Property("Name", {With(&Prop::Type, "%String")});
        b.Index("ByName", {With(&Idx::Properties, "Name")});
        for (const char *t : {"First", "Second", "Third"})
            b.Trigger(t, {With(&Trig::Event, "insert"), With(&Trig::Time, "after")});
        b.ForeignKey("FK", {With(&FKey::Properties, "Name")});
        b.Projection("Proj", {With(&Proj::Parameters, {"MAKE=1"})});
        Add(Class.UDLTexts, {With(&Udl::Name, "Note")});
        // Resolves the two fixture classes and gives null for any other name.
        Editor->Hooks().FindLoadedClass = [this](const QByteArray &n) -> TCacheClass * {
            return n == "Fix.Base" ? &Base : n == "Fix.Child" ? &Class : nullptr;
        };
        // Reads Locked at the time of the call, so a test can still lock the class after SetUp.
        Editor->IsCurrentObjectLocked = [this] { return Locked; };
        Editor->ShowClass(&Class);
        Dialogs = std::make_unique<TMemberDialogs>(*Editor, nullptr);
        Dialogs->ClassEdited = [](TCacheClass &) {};
        // Without Work a dialog is rejected. Its name goes into Shown first, so it is recorded
        // whatever the answer.
        Player = testsupport::AnswerEveryDialog([this](QDialog &dialog) {
            Shown << dialog.objectName();
            return Work ? Work(dialog) : int(QDialog::Rejected);
        });
        SetMessageBoxResponder([this](QMessageBox &box) {
            Boxes << box.text();
            return int(QMessageBox::Ok);
        });
        // Taken last, once all members are in, so a later difference comes from the command under
        // test.
        Before = serverops::Describe(Class);
    }
    void TearDown() override
    {
        // The responder captures this fixture, so it is taken out before the fixture is destroyed.
        SetMessageBoxResponder(nullptr);
        Dialogs.reset();
    }
    // Rows count from 0: among the triggers, row 2 is Third.
    void Select(QTreeWidget *list, int row) { list->setCurrentItem(list->topLevelItem(row)); }
    // Gives the four lists a current row, so that an edit, delete or move has a member to work on
    // and cannot pass a test merely for lack of a selection.
    void SelectAll()
    {
        for (QTreeWidget *l :
             {Dialogs->IndicesList(), Dialogs->TriggersList(), Dialogs->ForeignKeysList(), Dialogs->ProjectionsList()})
            Select(l, 0);
    }

    TCacheClass Base;
    testsupport::THeldClass Held;
    // Bound to the object inside Held, so Held has to be declared before it.
    TCacheClass &Class = *Held;
    bool Locked = false;
    std::unique_ptr<TMemberDialogs> Dialogs;
    QStringList Shown, Boxes;
    std::function<int(QDialog &)> Work;
    // Declared after Shown and Work, which its callback uses. Members are destroyed in reverse
    // order, so the player goes first.
    std::unique_ptr<testsupport::TModalScript> Player;
    QByteArrayList Before;
};

// Works every field of whatever dialog opens, then presses OK.
int ChangeEverythingAndAccept(QDialog &dialog)
{
    // The real type of the dialog picks the branch. A type not listed here falls through to the
    // last line and is accepted unchanged.
    if (auto *f = qobject_cast<TIndexForm *>(&dialog)) {
        f->IndexNameEdit->setText("Renamed");
        f->AttributeEdit->setText("Other");
        f->BtnNewParameterClick();
        // Button1Click returns false when the form refuses the entries; the answer is then
        // Rejected, as if the dialog had been left without OK.
        return f->Button1Click() ? QDialog::Accepted : QDialog::Rejected;
    }
    if (auto *f = qobject_cast<TForeignKeyEdit *>(&dialog)) {
        f->DescriptionMemo->setPlainText("changed");
        return QDialog::Accepted;
    }
    if (auto *f = qobject_cast<TSQLTriggerForm *>(&dialog)) {
        f->edtName->setText("Changed");
        f->Button1Click();
        return QDialog::Accepted;
    }
    if (auto *f = qobject_cast<TProjectionsForm *>(&dialog)) {
        f->moDescription->setPlainText("changed");
        return QDialog::Accepted;
    }
    if (auto *f = qobject_cast<TUDLTextsForm *>(&dialog)) {
        f->sbNewClick();
        return QDialog::Accepted;
    }
    return QDialog::Accepted;
}

} // namespace

TEST_F(MemberCommands, AReadOnlyClassIsNeverTouched)
{
    Locked = true;
    // Dialogs are filled in and accepted, so if the class stays the same it is the command that
    // held the changes back.
    Work = ChangeEverythingAndAccept;
    const struct
    {
        const char *what;
        std::function<void(TMemberDialogs &)> run;
        const char *dialog; // the dialog that may open to show the member; empty: none opens
    } cases[] = {
        {"new index", [](TMemberDialogs &d) { d.NewIndex(); }, ""},
        {"new foreign key", [](TMemberDialogs &d) { d.NewForeignKey(); }, ""},
        {"new trigger", [](TMemberDialogs &d) { d.NewTrigger(); }, ""},
        {"new projection", [](TMemberDialogs &d) { d.NewProjection(); }, ""},
        {"delete index", [](TMemberDialogs &d) { d.DeleteIndex(); }, ""},
        {"delete foreign key", [](TMemberDialogs &d) { d.DeleteForeignKey(); }, ""},
        {"delete trigger", [](TMemberDialogs &d) { d.DeleteTrigger(); }, ""},
        {"delete projection", [](TMemberDialogs &d) { d.DeleteProjection(); }, ""},
        {"move trigger", [](TMemberDialogs &d) { d.MoveTrigger(1); }, ""},
        {"edit index", [](TMemberDialogs &d) { d.EditIndex(); }, "IndexForm"},
        {"edit foreign key", [](TMemberDialogs &d) { d.EditForeignKey(); }, "ForeignKeyEdit"},
        {"edit trigger", [](TMemberDialogs &d) { d.EditTrigger(); }, "SQLTriggerForm"},
        {"edit projection", [](TMemberDialogs &d) { d.EditProjection(); }, "ProjectionsForm"},
        {"class UDL texts", [](TMemberDialogs &d) { d.EditClassUDLTexts(); }, "UDLTextsForm"},
        {"parameter override", [](TMemberDialogs &d) { d.OverrideParameter("MAXLEN"); }, ""},
    };
    for (const auto &k : cases) {
        // Selects again on every turn, so a case does not depend on the current rows the case
        // before it left behind.
        SelectAll();
        Shown.clear();
        k.run(*Dialogs);
        // Comparing the joined names also catches a dialog too many: two index forms would give
        // "IndexForm,IndexForm". An empty text means that nothing opened.
        EXPECT_EQ(Shown.join(','), QString::fromLatin1(k.dialog)) << k.what;
        EXPECT_EQ(serverops::Describe(Class), Before) << k.what;
        EXPECT_FALSE(ClassModified(Class)) << k.what;
        EXPECT_FALSE(Editor->HasUnappliedChanges()) << k.what;
    }
    // The picker opens but the field keeps its text.
    Work = [](QDialog &) { return int(QDialog::Accepted); };
    const QString before = Control<QLineEdit>("SuperEdit")->text();
    // Fix.Base is already the superclass, so ticking Fix.Other would change the field if the
    // result were taken over.
    Dialogs->LoadedClassNames = [] { return QList<QByteArray>{"Fix.Base", "Fix.Other"}; };
    Work = [](QDialog &dialog) {
        auto &f = static_cast<TSelectSuperclassesForm &>(dialog);
        f.clbClasses->item(1)->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    };
    Dialogs->SelectSuperClasses();
    EXPECT_EQ(Control<QLineEdit>("SuperEdit")->text(), before);
}

TEST_F(MemberCommands, CancelLeavesTheClassAsItWas)
{
    // Makes the same changes as an accepting user and drops that result, so whatever the form's
    // fields and buttons did must stay out of the class.
    Work = [](QDialog &dialog) {
        ChangeEverythingAndAccept(dialog);
        return int(QDialog::Rejected);
    };
    const struct
    {
        const char *what;
        std::function<void(TMemberDialogs &)> run;
    } cases[] = {
        {"new index", [](TMemberDialogs &d) { d.NewIndex(); }},
        {"new foreign key", [](TMemberDialogs &d) { d.NewForeignKey(); }},
        {"new trigger", [](TMemberDialogs &d) { d.NewTrigger(); }},
        {"new projection", [](TMemberDialogs &d) { d.NewProjection(); }},
        {"edit projection", [](TMemberDialogs &d) { d.EditProjection(); }},
        {"class UDL texts", [](TMemberDialogs &d) { d.EditClassUDLTexts(); }},
    };
    for (const auto &k : cases) {
        SelectAll();
        Shown.clear();
        k.run(*Dialogs);
        // One dialog must have opened; otherwise an unchanged class would prove nothing about
        // Cancel.
        EXPECT_EQ(Shown.size(), 1) << k.what;
        EXPECT_EQ(serverops::Describe(Class), Before) << k.what;
        EXPECT_FALSE(ClassModified(Class)) << k.what;
    }
}

TEST_F(MemberCommands, DuplicateNamesAreRefused)
{
    // An index renamed onto an inherited one: the dialog stays open with the message.
    Select(Dialogs->IndicesList(), 0);
    // Starts as false, so the check below also fails when no dialog opens at all.
    bool stayed = false;
    Work = [&](QDialog &dialog) {
        auto &f = static_cast<TIndexForm &>(dialog);
        f.IndexNameEdit->setText("Inherited");
        stayed = !f.Button1Click();
        return int(QDialog::Rejected);
    };
    Dialogs->EditIndex();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Boxes, QStringList{"Index with the same name already exists!"});

    // A new trigger named like an inherited one, and an edited trigger renamed onto a sibling.
    Boxes.clear();
    // Unlike the index case, this one accepts the dialog after the clash, and the class must still
    // come out unchanged.
    Work = [](QDialog &dialog) {
        auto &f = static_cast<TSQLTriggerForm &>(dialog);
        f.edtName->setText("BaseTrigger");
        f.Button1Click();
        return int(QDialog::Accepted);
    };
    Dialogs->NewTrigger();
    // Row 2 is Third, which is then renamed to First, a trigger of the same class.
    Select(Dialogs->TriggersList(), 2);
    Work = [](QDialog &dialog) {
        auto &f = static_cast<TSQLTriggerForm &>(dialog);
        f.edtName->setText("First");
        f.Button1Click();
        return int(QDialog::Accepted);
    };
    Dialogs->EditTrigger();
    // Boxes is not cleared between the two commands: one text comes from the new trigger and one
    // from the edited one.
    EXPECT_EQ(Boxes, QStringList(2, "SQL Trigger with the same name already exists!"));
    EXPECT_EQ(serverops::Describe(Class), Before);
}

TEST_F(MemberCommands, IndexEditKeepsEmptyParametersAndFirstNewNameSkipsInherited)
{
    // A name with an empty value must survive an edit in which nothing is typed.
    Class.Indices[0].Parameters = {"COLLATION="};
    Select(Dialogs->IndicesList(), 0);
    // 1 and 0 are the values of QDialog::Accepted and QDialog::Rejected.
    Work = [](QDialog &dialog) { return static_cast<TIndexForm &>(dialog).Button1Click() ? 1 : 0; };
    Dialogs->EditIndex();
    EXPECT_EQ(Class.Indices[0].Parameters, TByteLines{"COLLATION="});

    // The child has no NewIndex1 of its own, so an offer of NewIndex2 shows that the superclass
    // was searched.
    Base.AddIndex("NewIndex1");
    QString offered;
    Work = [&](QDialog &dialog) {
        offered = static_cast<TIndexForm &>(dialog).IndexNameEdit->text();
        return int(QDialog::Rejected);
    };
    Dialogs->NewIndex();
    EXPECT_EQ(offered, "NewIndex2");
}

TEST_F(MemberCommands, MovingATriggerReordersTheClassAndItsOrder)
{
    Select(Dialogs->TriggersList(), 2);
    // The selection must travel with the trigger, as no row is selected again in between: Third
    // goes from row 2 to 1 to 0.
    Dialogs->MoveTrigger(-1);
    Dialogs->MoveTrigger(-1);
    Dialogs->MoveTrigger(-1); // at the top: nothing
    QByteArrayList names, orders;
    for (const TCacheTrigger &t : Class.Triggers) {
        names << t.Name;
        orders << t.Order;
    }
    EXPECT_EQ(names, (QByteArrayList{"Third", "First", "Second"}));
    EXPECT_EQ(orders, (QByteArrayList{"1", "2", "3"}));
    EXPECT_EQ(Dialogs->TriggersList()->currentItem()->text(0), "Third");
    // Each move is in the class as its own edit: nothing is left pending on the page, and one
    // Undo takes back one move.
    EXPECT_FALSE(Editor->HasUnappliedChanges());
    // Three calls but two entries: the move at the top leaves nothing to undo.
    EXPECT_EQ(Class.Undo->Count(), 2);
    Class.Undo->Undo();
    // One step back from Third, First, Second gives First, Third, Second; the next restores First,
    // Second, Third.
    EXPECT_EQ(Class.Triggers[0].Name, QByteArray("First"));
    EXPECT_EQ(Class.Triggers[1].Name, QByteArray("Third"));
    Class.Undo->Undo();
    EXPECT_EQ(Class.Triggers[2].Name, QByteArray("Third"));
    // Undo was called on the class itself, so the lists are filled again before a row is picked
    // from them.
    Dialogs->FillLists();
    Select(Dialogs->TriggersList(), 2);
    Dialogs->MoveTrigger(-1);
    Dialogs->MoveTrigger(-1);
    // Applying the class page keeps that order.
    Editor->Apply();
    EXPECT_EQ(Class.Triggers[0].Order, QByteArray("1"));
    EXPECT_EQ(Class.Triggers[0].Name, QByteArray("Third"));
}

TEST_F(MemberCommands, ForeignKeyKeepsItsPropertyOrder)
{
    Class.AddProperty("Zip");
    Class.AddProperty("City");
    // Not in alphabetical order, so a dialog that sorted the names would fail here.
    Class.ForeignKeys[0].Properties = "Zip,City";
    // With a class and a key given, no required part is blank and OK has no reason to refuse.
    Class.ForeignKeys[0].ReferencedClass = "Fix.Base";
    Class.ForeignKeys[0].ReferencedKey = "Inherited";
    Select(Dialogs->ForeignKeysList(), 0);
    QStringList used;
    Work = [&](QDialog &dialog) {
        auto &f = static_cast<TForeignKeyEdit &>(dialog);
        for (int i = 0; i < f.UsedPropList->count(); ++i)
            used << f.UsedPropList->item(i)->text();
        return f.Button1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    Dialogs->EditForeignKey();
    EXPECT_EQ(used, (QStringList{"Zip", "City"}));
    EXPECT_EQ(Class.ForeignKeys[0].Properties, QByteArray("Zip,City"));
    // A message box here would mean that OK was refused, which unchanged properties alone would
    // not reveal.
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}
