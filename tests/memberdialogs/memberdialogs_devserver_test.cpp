// The member dialogs against the development server: every kind of member is added through its
// dialog on the class editor's pages, the class is saved, compiled and loaded again, and the
// loaded class equals the one edited.

#include "classmodel/serverops_fixture.h"
#include "editors/classeditor_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "editors/memberedit/view/foreignkeyedit.h"
#include "editors/memberedit/view/indexform.h"
#include "editors/memberedit/view/memberdialogs.h"
#include "editors/memberedit/view/paramforms.h"
#include "editors/memberedit/view/smallmemberforms.h"
#include "platform/gui/duallistdialog.h"
#include "memberdialogs/dialoganswers.h"
#include "support/recordingnotifier.h"
#include "support/sampleclass.h"

#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <deque>
#include <map>

namespace {

// Runs the dialogs without a user by a queue of steps. A test calls Expect for each dialog it is
// about to cause and then the TMemberDialogs method that opens it; Player takes the front step,
// lets it work the dialog's fields and closes the dialog with the result the step returns. Loaded
// owns the classes opened so far and is where the editor and the dialogs look classes up by name,
// so a class has to be opened before they can find it.
class MemberDialogsOnServer : public ClassEditorTest
{
protected:
    void SetUp() override
    {
        KESTRIN_START_SESSION(Session);
        // Borrowed: Session keeps ownership, and TearDown releases what is built on this pointer
        // before it stops the session.
        Connection = Session.Connection.get();
        notes.Attach(*Connection);
        ClassEditorTest::SetUp();
        Editor->ConfigureEditorPages({Connection->GetServerVersion(), {5, 2}});
        // This hook only looks among the classes already opened, while OpenClassWithSupers below
        // may load from the server.
        Editor->Hooks().FindLoadedClass = [this](const QByteArray &name) { return Find(name); };
        Editor->OpenClassWithSupers = [this](const QByteArray &name) { Open(name); };
        Editor->IsCurrentObjectLocked = [this] { return Locked; };
        Dialogs = std::make_unique<TMemberDialogs>(*Editor, Connection);
        // The map is ordered by key, so the names come out sorted, in their full form.
        Dialogs->LoadedClassNames = [this] {
            QList<QByteArray> names;
            for (const auto &[name, cls] : Loaded)
                names.append(name);
            return names;
        };
        Dialogs->ClassEdited = [](TCacheClass &) {};
        Player = testsupport::AnswerEveryDialog([this](QDialog &dialog) {
            EXPECT_FALSE(Steps.empty()) << dialog.objectName().toStdString();
            // A dialog nobody queued a step for fails the test but is still closed, as rejected;
            // otherwise its modal loop would keep the test waiting.
            if (Steps.empty())
                return int(QDialog::Rejected);
            // The step leaves the queue before it runs, so a further dialog opened from inside it
            // would get the next step and not the same one again.
            auto step = std::move(Steps.front());
            Steps.pop_front();
            return step(dialog);
        });
    }
    void TearDown() override
    {
        // The order matters: the dialogs refer to the editor, and the editor can be showing a
        // class that Loaded owns, so each goes before what it uses and the session stops last.
        // Resetting an empty pointer does nothing, so this also holds when SetUp ended early.
        Dialogs.reset();
        Editor.reset();
        Loaded.clear();
        Session.Stop();
    }
    // Returns a pointer that Loaded still owns, or null when the class was not opened. Find and
    // Open both use the result of FullClassName as key, so spellings it maps to one name share one
    // entry.
    TCacheClass *Find(const QByteArray &name)
    {
        const QByteArray full = FullClassName(name, 5);
        auto it = Loaded.find(full);
        return it == Loaded.end() ? nullptr : it->second.get();
    }
    // Loads a class once, together with its superclasses. Null means that the class itself could
    // not be loaded, and then nothing is stored; a superclass that fails to load does not change
    // the result.
    TCacheClass *Open(const QByteArray &name)
    {
        const QByteArray full = FullClassName(name, 5);
        if (TCacheClass *c = Find(full))
            return c;
        auto c = Session.NewClass(full);
        if (!TClassStore(*Connection).Load(*c, false))
            return nullptr;
        // Taken before the move below, which leaves c empty.
        TCacheClass *raw = c.get();
        // Stored before the superclasses are followed: should a superclass list lead back here,
        // the nested Open finds this entry and returns instead of recursing without end.
        Loaded[full] = std::move(c);
        // An empty Super splits into one empty part, which the check below drops; blanks around
        // the commas are trimmed.
        for (const QByteArray &super : raw->Super.split(','))
            if (!super.trimmed().isEmpty())
                Open(super.trimmed());
        return raw;
    }
    // D cannot be deduced from a lambda, so callers name the dialog class, as in
    // Expect<TIndexForm>. A dialog of another class uses up the step, fails the test and is
    // rejected without calling work.
    template <class D>
    void Expect(std::function<int(D &)> work)
    {
        Steps.push_back([work](QDialog &dialog) {
            D *d = qobject_cast<D *>(&dialog);
            EXPECT_NE(d, nullptr) << "unexpected dialog " << dialog.objectName().toStdString();
            return d ? work(*d) : int(QDialog::Rejected);
        });
    }
    // Replaces the text by key presses, so the field emits textEdited as for a user; setText does
    // not emit it.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    serverops::DevServerSession Session;
    testsupport::RecordingNotifier notes;
    std::unique_ptr<TMemberDialogs> Dialogs;
    std::map<QByteArray, std::unique_ptr<TCacheClass>> Loaded;
    std::deque<std::function<int(QDialog &)>> Steps;
    // Declared after Steps, which its answers use, so it is destroyed first.
    std::unique_ptr<testsupport::TModalScript> Player;
    bool Locked = false;
};

// The fields the dialogs of this test write: the member kinds they add, the superclasses, the
// overridden parameter and the relationship (the captions of the page's relationship box are
// not class data: the dictionary keeps no such field).
QByteArrayList Added(const TCacheClass &c)
{
    // No prefix below begins another, so a line is taken at most once, and the lines keep the
    // order of Describe, which lets callers compare two lists with ==.
    QByteArrayList out;
    for (const QByteArray &line : serverops::Describe(c))
        for (const char *prefix :
             {"Index", "ForeignKey", "Trigger", "Projection", "UDLText", "Class.Super=", "Property[Name].Parameters",
              "Property[Company].Relationship=", "Property[Company].Cardinality=", "Property[Company].Inverse="})
            if (line.startsWith(prefix))
                // The dictionary keeps a trigger's event and time in upper case, however set.
                out.append(line.contains("].Event=") || line.contains("].Time=") ? line.toUpper() : line);
    return out;
}

} // namespace

// Compares three states of one class: c as edited in memory, first as loaded after saving, and
// second as loaded after compiling. A difference therefore shows which stage lost or changed
// something.
TEST_F(MemberDialogsOnServer, EveryKindAddedThroughItsDialogSurvivesSaveCompileAndReload)
{
    using namespace testsupport;
    auto made = Session.NewClass("Fix.Members");
    TSampleClass b(*made, {With(&Cls::Super, "%Persistent")});
    for (const char *name : {"Name", "City", "CompanyName"})
        b.Property(name, {With(&Prop::Type, "%String"), With(&Prop::TypeKind, stString)});
    b.Property("Company", {With(&Prop::Type, "Demo.Company")});
    ASSERT_TRUE(TClassStore(*Connection).Save(*made));
    // Compiled once first, so that the class has its default storage before it is edited.
    ASSERT_TRUE(TClassStore(*Connection).Compile("Fix.Members", "ck"));
    auto mixin = Session.NewClass("Fix.Mixin");
    mixin->Super = "%RegisteredObject";
    mixin->Abstract = true;
    ASSERT_TRUE(TClassStore(*Connection).Save(*mixin));
    // Puts both classes into Loaded, whose names LoadedClassNames hands to the dialogs: the
    // foreign key step looks for Demo.Company and the superclass step for Fix.Mixin.
    Open("Fix.Mixin");
    Open("Demo.Company");
    TCacheClass *c = Open("Fix.Members");
    ASSERT_NE(c, nullptr);
    Editor->ShowClass(c);

    // An index with a parameter whose value is empty and one with a value.
    Expect<TIndexForm>([](TIndexForm &f) {
        EXPECT_EQ(f.IndexNameEdit->text(), "NewIndex1");
        f.IndexNameEdit->setText("ByCity");
        f.AttributeEdit->setText("City");
        f.UniqueCB->setChecked(true);
        f.BtnNewParameterClick();
        f.lvParamsView->topLevelItem(0)->setText(0, "COLLATION");
        f.lvParamsView->topLevelItem(0)->setText(1, "SQLUPPER");
        // The second parameter keeps its proposed name and gets no value; it must end up in the
        // class as "Parameter1=", with the equals sign.
        f.BtnNewParameterClick();
        EXPECT_EQ(f.lvParamsView->topLevelItem(1)->text(0), "Parameter1");
        return f.Button1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    // The step has to be queued before this call, because the dialog runs modally and is over by
    // the time the call returns.
    Dialogs->NewIndex();

    // A foreign key to Demo.Company: its keys are listed once the class is chosen.
    Expect<TForeignKeyEdit>([](TForeignKeyEdit &f) {
        EXPECT_GE(f.ClassesList->findText("Demo.Company"), 0);
        f.ClassesList->setEditText("Demo.Company");
        EXPECT_EQ(f.KeysList->count(), 1);
        EXPECT_EQ(f.KeysList->itemText(0), "NameIdx");
        f.KeysList->setEditText("NameIdx");
        f.ForeignKeyNameEdit->setText("CompanyFK");
        const auto found = f.AvailablePropList->findItems("CompanyName", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        // value(0) gives null when nothing was found, so a missing property fails the check above
        // without an index out of range.
        f.AvailablePropList->setCurrentItem(found.value(0));
        f.BtnAddClick();
        f.OnDeleteBox->setEditText("cascade");
        return f.Button1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    Dialogs->NewForeignKey();

    Expect<TSQLTriggerForm>([](TSQLTriggerForm &f) {
        f.edtName->setText("LogCity");
        f.cmbEventType->setCurrentText("update");
        f.cmbTime->setCurrentText("before");
        f.memoDescription->setPlainText("Logs a move");
        // The leading blank is part of the code: in ObjectScript, text in the first column is read
        // as a label.
        f.mwCodeEditor->setText(" s ^Fix.Log($i(^Fix.Log))={City}");
        f.Button1Click();
        return int(QDialog::Accepted);
    });
    Dialogs->NewTrigger();

    // A projection of the Java kind: the parameters come from the projection class.
    Expect<TProjectionsForm>([](TProjectionsForm &f) {
        f.edTextType->setCurrentText("%Projection.Java");
        QStringList rows;
        for (int i = 0; i < f.lvParamsView->topLevelItemCount(); ++i)
            rows << f.lvParamsView->topLevelItem(i)->text(0);
        EXPECT_TRUE(rows.contains("MAKE")) << rows.join(',').toStdString();
        f.SelectRow(int(rows.indexOf("MAKE")));
        EXPECT_EQ(f.EditorPages->currentIndex(), 1) << "a BOOLEAN shows the check box";
        // The click turns the value on, which is read back below as "MAKE=1".
        f.cbValue->click();
        f.SelectRow(int(rows.indexOf("ROOTDIR")));
        f.edValue->setText("/tmp/java");
        // setText alone emits neither returnPressed nor editingFinished; the Return key does, as
        // when a user finishes the value.
        QTest::keyClick(f.edValue, Qt::Key_Return);
        Type(f.edName, "JavaSide");
        return int(QDialog::Accepted);
    });
    Dialogs->NewProjection();

    Expect<TUDLTextsForm>([](TUDLTextsForm &f) {
        f.sbNewClick();
        Type(f.edName, "Notes");
        Type(f.edTextType, "2");
        // The line break separates two entries of Lines, "first" and "second".
        f.moContent->setPlainText("first\nsecond");
        return int(QDialog::Accepted);
    });
    Dialogs->EditClassUDLTexts();

    // A superclass added with the picker keeps the first one first.
    Expect<TSelectSuperclassesForm>([](TSelectSuperclassesForm &f) {
        f.EditFiltrClass->setText("Mixin");
        EXPECT_EQ(f.clbClasses->count(), 1);
        f.clbClasses->item(0)->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    });
    Dialogs->SelectSuperClasses();
    // The class was made with the short name %Persistent; the box shows its full name, with the
    // new superclass after it.
    EXPECT_EQ(Control<QLineEdit>("SuperEdit")->text(), "%Library.Persistent,Fix.Mixin");
    Editor->Apply();

    // A parameter override on the Name property (an ENUM of the standard table).
    TCacheProperty *name = c->GetProperty("Name");
    Editor->ShowMember(c, name);
    Expect<TOverrideForm>([](TOverrideForm &f) {
        EXPECT_EQ(f.windowTitle(), "Value of 'XMLPROJECTION'");
        f.OverrideCB->click();
        EXPECT_TRUE(f.ValueEditEnum->isEnabled());
        f.ValueEditEnum->setCurrentText("ATTRIBUTE");
        return int(QDialog::Accepted);
    });
    Dialogs->OverrideParameter("XMLPROJECTION");
    Editor->Apply();
    EXPECT_TRUE(name->Parameters.contains("XMLPROJECTION=ATTRIBUTE")) << name->Parameters.join(' ').constData();

    // The relationship of Company to Demo.Company.
    TCacheProperty *company = c->GetProperty("Company");
    Editor->ShowMember(c, company);
    Expect<TFrmRelationship>([](TFrmRelationship &f) {
        EXPECT_GE(f.cmbInverse->findText("Employees"), 0);
        // The trailing blank is deliberate: the class must hold "one" without it, as checked after
        // Apply.
        f.cmbCardinality->setEditText("one ");
        f.cmbInverse->setEditText("Employees");
        return int(QDialog::Accepted);
    });
    Dialogs->EditRelationship();
    Editor->Apply();
    EXPECT_TRUE(company->Relationship);
    EXPECT_EQ(company->Cardinality, QByteArray("one"));
    EXPECT_EQ(company->Inverse, QByteArray("Employees"));
    // An unused step would mean that an expected dialog never opened. With the check in Player,
    // dialogs and steps match one to one.
    EXPECT_TRUE(Steps.empty());

    // What the dialogs wrote.
    ASSERT_EQ(c->Indices.Count(), 1);
    EXPECT_EQ(c->Indices[0].Parameters, (TByteLines{"COLLATION=SQLUPPER", "Parameter1="}));
    ASSERT_EQ(c->ForeignKeys.Count(), 1);
    EXPECT_EQ(c->ForeignKeys[0].ReferencedKey, QByteArray("NameIdx"));
    ASSERT_EQ(c->Projections.Count(), 1);
    EXPECT_EQ(c->Projections[0].Name, QByteArray("JavaSide"));
    EXPECT_EQ(c->Projections[0].Parameters, (TByteLines{"MAKE=1", "ROOTDIR=/tmp/java"}));
    ASSERT_EQ(c->UDLTexts.Count(), 1);
    EXPECT_EQ(c->UDLTexts[0].Lines, (TByteLines{"first", "second"}));
    EXPECT_TRUE(c->Modified());

    ASSERT_TRUE(TClassStore(*Connection).Save(*c));
    // Loaded into a new object and not through Open, which would return the edited c from Loaded
    // and compare it with itself.
    auto first = Session.NewClass("Fix.Members");
    ASSERT_TRUE(TClassStore(*Connection).Load(*first, false));
    EXPECT_EQ(Added(*first), Added(*c)) << "what the dialogs added, as saved";

    QByteArray terminal;
    Connection->OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };
    EXPECT_TRUE(TClassStore(*Connection).Compile("Fix.Members", "ck")) << terminal.constData();
    // The handler refers to the local variable terminal, so it is removed before that goes out of
    // scope.
    Connection->OnTerminalOutput = nullptr;
    auto second = Session.NewClass("Fix.Members");
    ASSERT_TRUE(TClassStore(*Connection).Load(*second, false));
    // These two both come from the server and are compared as whole classes; c, edited in memory,
    // is compared only on the lines Added picks.
    serverops::ExpectSameClass(*first, *second, "the saved class against the one loaded after compiling");
    EXPECT_EQ(Added(*second), Added(*c));
    // The trigger read back (its event and time in the dictionary's upper case) opens with the
    // choices it was given, so an OK there does not blank them.
    ASSERT_NE(second->GetTrigger("LogCity"), nullptr);
    // Filled directly and never run modally, so it needs no step in the queue.
    TSQLTriggerForm reopened;
    reopened.SetTrigger(second->GetTrigger("LogCity"));
    EXPECT_EQ(reopened.cmbEventType->currentText(), QStringLiteral("update"));
    EXPECT_EQ(reopened.cmbTime->currentText(), QStringLiteral("before"));
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}
