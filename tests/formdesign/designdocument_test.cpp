// The designed form as data: loading and saving the design, the edits the surface and the layout
// dialogs make, their undo, the first-change hook and the placement of aligned and anchored
// controls.
#include "formdesign/designdocument.h"
#include "formdesign/formlayout.h"
#include "listcodec/tolvanerror.h"
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"

#include <QSet>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// The three edits differ on purpose: left edges 10, 30 and 50, widths 100, 150 and 80, and heights
// 21, 21 and 25. Edit2 is the widest and Edit3 the tallest, so a layout command that picks the
// wrong control gives a visibly wrong number. None of them stores a TabOrder, which the tab order
// tests rely on.
const QByteArray ThreeEdits = "object DesignForm: TDesignForm\r\n"
                              "  Left = 0\r\n"
                              "  Top = 0\r\n"
                              "  Caption = 'Person'\r\n"
                              "  ClientHeight = 200\r\n"
                              "  ClientWidth = 300\r\n"
                              "  object Edit1: CEdit\r\n"
                              "    Left = 10\r\n    Top = 10\r\n    Width = 100\r\n    Height = 21\r\n"
                              "  end\r\n"
                              "  object Edit2: CEdit\r\n"
                              "    Left = 30\r\n    Top = 40\r\n    Width = 150\r\n    Height = 21\r\n"
                              "  end\r\n"
                              "  object Edit3: CEdit\r\n"
                              "    Left = 50\r\n    Top = 70\r\n    Width = 80\r\n    Height = 25\r\n"
                              "  end\r\n"
                              "end\r\n";

// GoogleTest builds a new fixture object for each test, so the document, its undo stack and its
// hooks start fresh and nothing leaks from one test into the next.
struct DesignDocument : ::testing::Test
{
    TDesignDocument document{TFormClassRegistry::Instance()};
    QRect bounds(const char *name) const { return document.Bounds(name); }
};

} // namespace

TEST_F(DesignDocument, EmptyDesignIsAnEmptyDesignFormAndSavesLeftButNotAFalseParentFont)
{
    // Empty input is a valid design and not a parse error: it yields the bare form under its fixed
    // name and class.
    document.Load({});
    EXPECT_EQ(document.Form().Name, "DesignForm");
    EXPECT_EQ(document.Form().ClassName, "TDesignForm");
    EXPECT_TRUE(document.Form().Children.isEmpty());

    // The text leaves out Left and spells out a false ParentFont, so the save has to add the one
    // and drop the other. Texts that are compared byte for byte after a round trip therefore need
    // to contain Left already.
    const QByteArray text = "object DesignForm: TDesignForm\r\n  Top = 5\r\n  ParentFont = False\r\nend\r\n";
    document.Load(text);
    const QByteArray saved = document.Text();
    EXPECT_TRUE(saved.startsWith("object DesignForm: TDesignForm\r\n"));
    EXPECT_TRUE(saved.contains("  Left = 0\r\n")) << saved.constData();
    EXPECT_FALSE(saved.contains("ParentFont")) << saved.constData();

    // The counterpart: a true ParentFont must survive, so the writer may drop the property by its
    // value but not by its name.
    document.Load("object DesignForm: TDesignForm\r\n  ParentFont = True\r\nend\r\n");
    EXPECT_TRUE(document.Text().contains("ParentFont = True"));
}

TEST_F(DesignDocument, UnreadableDesignsAreRefusedAndLeaveAnEmptyForm)
{
    // The two designs fail at different stages. The first breaks off where a value is expected,
    // the second is well formed but names a class the registry does not know.
    for (const QByteArray &design : {QByteArray("object DesignForm: TDesignForm\r\n  Left = \r\n"),
                                     QByteArray("object DesignForm: TDesignForm\r\n  object X1: CNoSuchThing\r\n"
                                                "  end\r\nend\r\n")}) {
        EXPECT_THROW(document.Load(design), EFormError) << design.constData();
        // The exception alone is not enough: X1 must not stay behind as a half-loaded child after
        // the refusal.
        EXPECT_TRUE(document.Form().Children.isEmpty());
    }
}

TEST_F(DesignDocument, CheckNamesWhatASaveWouldRefuse)
{
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    // An empty string is the sign of acceptance; any other result is the reason shown to the user.
    EXPECT_TRUE(TDesignDocument::CheckDesign(ThreeEdits, registry).isEmpty());
    const struct
    {
        QByteArray design;
        // A fragment of the expected message, compared without regard to case. The cases run
        // through an underscore in a component name, two names that differ in case alone, an
        // unregistered class, a list that never closes, an underscore in a handler name and a
        // handler name starting with a percent sign. Where the text itself is broken the message
        // gives the line.
        const char *reason;
    } cases[] = {
        {"object DesignForm: TDesignForm\r\n  object Edit_1: CEdit\r\n  end\r\nend\r\n", "Edit_1"},
        {"object DesignForm: TDesignForm\r\n  object Edit1: CEdit\r\n  end\r\n  object EDIT1: CEdit\r\n  end\r\nend\r\n",
         "used twice"},
        {"object DesignForm: TDesignForm\r\n  object A1: CMissing\r\n  end\r\nend\r\n", "CMissing"},
        {"object DesignForm: TDesignForm\r\n  Left = (\r\n", "Line"},
        {"object DesignForm: TDesignForm\r\n  object Button1: CButton\r\n    OnClick = Button_Click\r\n  end\r\nend\r\n",
         "Button_Click"},
        {"object DesignForm: TDesignForm\r\n  OnCreate = '%Create'\r\nend\r\n", "OnCreate"},
    };
    for (const auto &c : cases) {
        const QString reason = TDesignDocument::CheckDesign(c.design, registry);
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << reason.toStdString();
    }
}

TEST_F(DesignDocument, InsertNamesComponentsAfterTheirClassAndUndoTakesThemOut)
{
    const QByteArray first = document.Insert("CEdit", "DesignForm", {16, 24});
    const QByteArray second = document.Insert("CEdit", "DesignForm", {16, 64});
    // Numbering runs per class: the timer becomes Timer1 although two components were inserted
    // before it.
    const QByteArray timer = document.Insert("CTimer", "DesignForm", {200, 8});
    EXPECT_EQ(first, "Edit1");
    EXPECT_EQ(second, "Edit2");
    EXPECT_EQ(timer, "Timer1");
    // Insert receives a position but no size, so 121 by 21 comes from the class's own defaults.
    EXPECT_EQ(bounds("Edit1"), QRect(16, 24, 121, 21));
    // A non-visual component keeps only its place.
    EXPECT_EQ(document.Find("Timer1")->Property("Width"), nullptr);
    // Each insertion is a single undo step, although it sets a name, a place and other properties
    // together.
    EXPECT_EQ(document.UndoStack()->count(), 3);

    // A control dropped on a panel goes into it; a timer dropped there goes to the form.
    const QByteArray panel = document.Insert("CPanel", "DesignForm", {0, 100});
    document.Insert("CButton", panel, {8, 8});
    document.Insert("CTimer", panel, {8, 8});
    EXPECT_EQ(document.ParentOf("Button1"), panel);
    EXPECT_EQ(document.ParentOf("Timer2"), "DesignForm");

    // Saving, reading and saving again must give identical bytes. Any default that was written but
    // not read back, or added on reading, would show up here.
    const QByteArray saved = document.Text();
    TDesignDocument reread(TFormClassRegistry::Instance());
    reread.Load(saved);
    EXPECT_EQ(reread.Text(), saved);

    while (document.UndoStack()->canUndo())
        document.UndoStack()->undo();
    EXPECT_TRUE(document.Form().Children.isEmpty());
    // With the whole stack undone, a single redo replays the oldest step, so Edit1 returns alone
    // and not the component that was inserted last.
    document.UndoStack()->redo();
    EXPECT_EQ(document.ComponentNames(), QByteArrayList{"Edit1"});
}

TEST_F(DesignDocument, DataAwareControlsStoreReadOnlyByTheirClass)
{
    // New controls: the lists, the combo box and the radio group start read-only and store it;
    // the check box and the image are read-only for good and never store it; the edit stores
    // nothing until it is set.
    const struct
    {
        const char *cls;
        // Whether a freshly inserted control carries the property in its own list. This differs
        // from the value in effect, which is also true for the check box and the image although
        // they store nothing.
        bool stored;
    } cases[] = {{"CDBEdit", false},      {"CDBListBox", true},   {"CDBComboBox", true},
                 {"CDBRadioGroup", true}, {"CDBCheckBox", false}, {"CDBImage", false}};
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    for (const auto &c : cases) {
        const QByteArray name = document.Insert(c.cls, "DesignForm", {8, 8});
        ASSERT_FALSE(name.isEmpty()) << c.cls;
        // Property looks at what the object itself stores and gives null when there is nothing,
        // while registry.Value further down also falls back to the class. Comparing the two
        // separates a stored value from an inherited one.
        const TFormProperty *readOnly = document.Find(name)->Property("ReadOnly");
        EXPECT_EQ(readOnly != nullptr, c.stored) << c.cls;
        if (readOnly) {
            EXPECT_EQ(readOnly->Value.Type, TFormValueType::fvTrue) << c.cls;
        }
        const bool always = QByteArray(c.cls) == "CDBCheckBox" || QByteArray(c.cls) == "CDBImage";
        EXPECT_EQ(registry.Value(*document.Find(name), "ReadOnly").Type,
                  always || c.stored ? TFormValueType::fvTrue : TFormValueType::fvFalse)
            << c.cls;
        // This ReadOnly is the flag of the property description: it says that the property cannot
        // be changed, not that the control is read-only at the moment.
        EXPECT_EQ(registry.FindProperty(c.cls, "ReadOnly")->ReadOnly, always) << c.cls;
        // Turned off it is the default of the three and the edit, and has no effect on the two.
        document.SetProperties({name}, "ReadOnly", TFormValue::Boolean(false));
        // Setting the default value removes the entry instead of storing False. For the check box
        // and the image nothing was stored before, and nothing is afterwards.
        EXPECT_EQ(document.Find(name)->Property("ReadOnly"), nullptr) << c.cls;
        EXPECT_EQ(registry.Value(*document.Find(name), "ReadOnly").Type,
                  always ? TFormValueType::fvTrue : TFormValueType::fvFalse)
            << c.cls;
    }
    // A written text carries ReadOnly only for the three that start read-only.
    EXPECT_FALSE(document.Text().contains("ReadOnly"));
    // After the loop every inserted control has had the property turned off, so a new list box is
    // needed to see the stored True in the text.
    document.Insert("CDBListBox", "DesignForm", {8, 8});
    EXPECT_TRUE(document.Text().contains("ReadOnly = True"));
}

TEST_F(DesignDocument, RenameKeepsTheMemberGrammarAndTellsTheCodeSide)
{
    document.Load(ThreeEdits);
    QList<QByteArrayList> told;
    // The hook records its arguments in order, so the list shows both how often the code side was
    // told and in which direction.
    document.NameChanging = [&](const QByteArray &cls, const QByteArray &from, const QByteArray &to) {
        told.append({cls, from, to});
    };
    // The refused names cover an underscore, a percent sign, a leading digit, a name in use, a
    // name in use with different case, the form's own name and the empty name.
    for (const char *bad : {"Edit_9", "%Edit", "9Edit", "Edit2", "edit3", "DesignForm", ""})
        EXPECT_FALSE(document.Rename("Edit1", bad)) << bad;
    // The name is checked before the hook is called. Otherwise the code side would already have
    // renamed its property for a change the form then refuses.
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(document.Rename("Edit1", "NameEdit"));
    document.UndoStack()->undo();
    EXPECT_TRUE(document.Delete({"Edit2"}));
    document.UndoStack()->undo();
    // An empty third entry means the component goes away, an empty second one that it comes back.
    // Undo therefore sends the mirror image of the original call, for the rename as well as for
    // the deletion.
    const QList<QByteArrayList> expected = {
        {"CEdit", "Edit1", "NameEdit"}, {"CEdit", "NameEdit", "Edit1"}, {"CEdit", "Edit2", ""}, {"CEdit", "", "Edit2"}};
    EXPECT_EQ(told, expected);

    // The code side refusing a change leaves the form as it was.
    document.NameChanging = [](const QByteArray &, const QByteArray &, const QByteArray &) {
        throw ETolvanUserError(QStringLiteral("Property with the same name already exists!"));
    };
    const QByteArray before = document.Text();
    const int commands = document.UndoStack()->count();
    // Caption1 is free and well formed, so the refusal can come from the hook alone, and it must
    // reach the caller as the hook's own exception.
    EXPECT_THROW(document.Rename("Edit1", "Caption1"), ETolvanUserError);
    EXPECT_EQ(document.Text(), before);
    EXPECT_EQ(document.UndoStack()->count(), commands);
}

TEST_F(DesignDocument, AStepTheCodeSideRefusesLeavesFormCodeSideAndStackInPlace)
{
    // The code side as a set of names; it refuses to take Edit3 back.
    document.Load(ThreeEdits);
    QSet<QByteArray> code{"Edit1", "Edit2", "Edit3"};
    QByteArray refused;
    // The hook throws before it touches the set, so a refused call leaves the code side unchanged.
    // The rollback expected below depends on that: the document has to take back the calls that
    // succeeded earlier, but not the one that failed.
    document.NameChanging = [&](const QByteArray &, const QByteArray &from, const QByteArray &to) {
        if (!to.isEmpty() && to == refused)
            throw ETolvanUserError(QStringLiteral("Property with the same name already exists!"));
        code.remove(from);
        if (!to.isEmpty())
            code.insert(to);
    };
    ASSERT_TRUE(document.Delete({"Edit3", "Edit2"}));
    ASSERT_TRUE(document.MoveBy({"Edit1"}, 8, 0));
    // This takes back the move and leaves the deletion as the next step to undo, with the move
    // waiting to be redone. The saved text and index describe exactly that point.
    ASSERT_TRUE(document.Undo());
    const QByteArray deleted = document.Text();
    const int index = document.UndoStack()->index();

    // Edit2 comes back before Edit3 (form order); refused on Edit3, Edit2 is taken back too.
    refused = "Edit3";
    EXPECT_THROW(document.Undo(), ETolvanUserError);
    EXPECT_EQ(document.Text(), deleted);
    EXPECT_EQ(document.UndoStack()->index(), index);
    // Edit2 had already been added to the set when Edit3 was refused. That it is gone again shows
    // that the document told the code side about the rollback too, and did not just restore its
    // own form.
    EXPECT_EQ(code, QSet<QByteArray>{"Edit1"});
    // The stack's own undo keeps the form and the code side together as well.
    EXPECT_THROW(document.UndoStack()->undo(), ETolvanUserError);
    EXPECT_EQ(document.Text(), deleted);
    EXPECT_EQ(code, QSet<QByteArray>{"Edit1"});

    // Once the code side takes them, the same step goes through; redo and undo follow the stack.
    refused.clear();
    // The failed attempts must not have consumed or damaged the step: the same deletion is undone
    // now, and both edits return to their old places in the form order.
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.ComponentNames(), (QByteArrayList{"Edit1", "Edit2", "Edit3"}));
    EXPECT_EQ(code, (QSet<QByteArray>{"Edit1", "Edit2", "Edit3"}));
    // With nothing left to undo the result is false; no exception is raised.
    EXPECT_FALSE(document.Undo());
    refused = "Edit1"; // a redo of the deletion takes nothing in
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(document.Text(), deleted);
    ASSERT_TRUE(document.Redo());
    // The redone move adds 8 to the original left edge: 10 + 8 = 18.
    EXPECT_EQ(bounds("Edit1").left(), 18);
    EXPECT_FALSE(document.Redo());
    document.SetReadOnly(true);
    // Two steps are still on the stack at this point, so it is the read-only state that refuses,
    // and the edit stays at 18.
    EXPECT_FALSE(document.Undo());
    EXPECT_EQ(bounds("Edit1").left(), 18);
}

// The owner that records edits elsewhere: every edit runs inside Recording (the code side told
// inside it too), a load does not, a refused edit reaches the owner as its exception, and the
// document keeps no history of its own.
TEST_F(DesignDocument, EachEditRunsInsideRecordingAndADocumentWithoutHistoryHasNoUndo)
{
    // History is switched off before the load, so no step of this document ever reaches its own
    // stack.
    document.SetKeepsHistory(false);
    QStringList seen;
    bool inside = false;
    // The document hands the edit over as a callable and the owner must run it; without the call
    // to edit() the change would not take place. That lets the owner open its own record before
    // the change and close it afterwards.
    document.Recording = [&](const std::function<void()> &edit) {
        inside = true;
        seen << QStringLiteral("edit");
        try {
            edit();
        } catch (const std::exception &) {
            inside = false;
            seen << QStringLiteral("refused");
            // The exception has to travel on. Swallowed here, the caller of Insert would take a
            // refused edit for a successful one.
            throw;
        }
        inside = false;
        // Reading the text right after edit() shows that the change is complete by the time the
        // callable returns, so an owner can compare the states before and after it.
        seen << QString::fromLatin1(document.Text().contains("Edit4") ? "with Edit4" : "without Edit4");
    };
    QByteArray refused;
    document.NameChanging = [&](const QByteArray &, const QByteArray &, const QByteArray &to) {
        seen << (inside ? QStringLiteral("told inside ") : QStringLiteral("told outside ")) + QString::fromLatin1(to);
        if (!to.isEmpty() && to == refused)
            throw ETolvanUserError(QStringLiteral("Property with the same name already exists!"));
    };
    // The load brings in three named components, yet neither Recording nor NameChanging is called:
    // both would have added an entry to the list.
    document.Load(ThreeEdits);
    EXPECT_TRUE(seen.isEmpty()) << "a load is no edit";

    ASSERT_EQ(document.Insert("CEdit", "DesignForm", {8, 8}), "Edit4");
    // The order matters: the owner starts recording, the code side hears of the new name within
    // it, and only then does the edit finish. A change on the code side thus falls into the same
    // record as the one on the form.
    EXPECT_EQ(seen, (QStringList{"edit", "told inside Edit4", "with Edit4"}));
    seen.clear();
    const QByteArray before = document.Text();
    refused = "Edit5";
    EXPECT_THROW(document.Insert("CEdit", "DesignForm", {8, 8}), ETolvanUserError);
    EXPECT_EQ(seen, (QStringList{"edit", "told inside Edit5", "refused"}));
    // The rollback has to work without an undo stack as well, since this document keeps none.
    EXPECT_EQ(document.Text(), before);

    EXPECT_EQ(document.UndoStack()->count(), 0);
    EXPECT_FALSE(document.Undo());
    // Undo answers false and leaves the form alone: the inserted edit is still there.
    EXPECT_NE(document.Find("Edit4"), nullptr);
}

// Steps run together are one call of Recording, however many edits they make; an edit alone after
// them is a call of its own again.
TEST_F(DesignDocument, EditsRunTogetherAreRecordedOnce)
{
    document.SetKeepsHistory(false);
    QList<QByteArrayList> recorded;
    // Each call notes the names that appeared while it ran, so one entry in the list stands for
    // one recorded step and shows what belonged to it.
    document.Recording = [&](const std::function<void()> &edit) {
        const QByteArrayList before = document.ComponentNames();
        edit();
        QByteArrayList made;
        for (const QByteArray &name : document.ComponentNames())
            if (!before.contains(name))
                made << name;
        recorded << made;
    };
    document.Load(ThreeEdits);
    document.Together([&] {
        document.Insert("CEdit", "DesignForm", {8, 8});
        // The second step names the component made by the first, which works because grouped edits
        // take effect at once and are not queued. It adds no name and so leaves no trace in the
        // recorded list; the typed text is checked separately at the end.
        document.SetProperties({"Edit4"}, "Text", TFormValue::String("Typed"));
        document.Insert("CButton", "DesignForm", {8, 40});
    });
    document.Insert("CLabel", "DesignForm", {8, 80});
    // The grouped insertions give one entry with two names. The label, inserted after the group,
    // gets an entry of its own, so the grouping ends with the call.
    EXPECT_EQ(recorded, (QList<QByteArrayList>{{"Edit4", "Button1"}, {"Label1"}}));
    EXPECT_EQ(document.Find("Edit4")->Property("Text")->Value.StringBytes(), "Typed");
}

// A form file names its form as it was written; a class's design shows on the Design page as the
// design form all the same, as the server stores it, while a plain load keeps what it read.
TEST_F(DesignDocument, AClassDesignIsTheDesignFormWhateverItsTextCallsIt)
{
    const QByteArray file = "object Form1: TForm1\r\n  Left = 192\r\n  Caption = 'Imported'\r\n"
                            "  object Edit1: CEdit\r\n  end\r\nend\r\n";
    document.Load(file);
    EXPECT_EQ(document.Form().Name, "Form1");
    // Only the form's name and class are replaced. Left = 192, the caption line's neighbour in the
    // text, and the child edit come through as they were read.
    document.LoadClassDesign(file);
    EXPECT_EQ(document.Form().Name, TDesignDocument::FormName);
    EXPECT_EQ(document.Form().ClassName, TDesignDocument::FormClass);
    EXPECT_TRUE(document.Text().startsWith("object DesignForm: TDesignForm\r\n  Left = 192\r\n"))
        << document.Text().constData();
    EXPECT_NE(document.Find("Edit1"), nullptr);
}

TEST_F(DesignDocument, FirstChangeHookAndReadOnlyRefuseEdits)
{
    document.Load(ThreeEdits);
    int asked = 0;
    bool allow = false;
    // The hook is a question with a yes or no answer, asked before the first edit is carried out.
    // A refusal makes the edit return false and leaves the text untouched.
    document.AllowFirstChange = [&] {
        ++asked;
        return allow;
    };
    const QByteArray before = document.Text();
    EXPECT_FALSE(document.MoveBy({"Edit1"}, 8, 0));
    EXPECT_EQ(document.Text().toStdString(), before.toStdString());
    allow = true;
    EXPECT_TRUE(document.MoveBy({"Edit1"}, 8, 0));
    // The second move after the consent goes through without another question. A refusal does not
    // settle the matter, though, so the count is two: one question refused and one allowed.
    EXPECT_TRUE(document.MoveBy({"Edit1"}, 8, 0));
    // Asked once per loaded design.
    EXPECT_EQ(asked, 2);
    // Two allowed moves of 8 from 10 give 26; the refused one contributes nothing.
    EXPECT_EQ(bounds("Edit1").left(), 26);

    document.SetReadOnly(true);
    // Insert reports refusal through an empty name, where the other edits return false. Callers
    // have to check the name before they use it.
    EXPECT_TRUE(document.Insert("CEdit", "DesignForm", {}).isEmpty());
    EXPECT_FALSE(document.Delete({"Edit1"}));
    EXPECT_FALSE(document.Scale(200));
    EXPECT_EQ(bounds("Edit1").left(), 26);
}

TEST_F(DesignDocument, LayoutCommandsChangeWhatTheyNameAndUndoRestoresTheText)
{
    document.Load(ThreeEdits);
    const QByteArray original = document.Text();
    const QByteArrayList edits = {"Edit1", "Edit2", "Edit3"};

    // The two axes are independent: None for the vertical one must leave the tops alone, which the
    // check on Edit3 confirms.
    EXPECT_TRUE(document.Align(edits, TDesignDocument::THorzAlign::Lefts, TDesignDocument::TVertAlign::None));
    for (const char *e : {"Edit1", "Edit2", "Edit3"})
        EXPECT_EQ(bounds(e).left(), 10) << e;
    EXPECT_EQ(bounds("Edit3").top(), 70);

    // Grow takes the largest value in the selection for each axis by itself: width 150 from Edit2
    // and height 25 from Edit3.
    EXPECT_TRUE(document.Size(edits, TDesignDocument::TSizeMode::Grow, 0, TDesignDocument::TSizeMode::Grow, 0));
    for (const char *e : {"Edit1", "Edit2", "Edit3"})
        EXPECT_EQ(bounds(e).size(), QSize(150, 25)) << e;
    // The number counts for the Value mode alone. Shrink takes the smallest height, which is 25
    // because the previous step made the heights equal.
    EXPECT_TRUE(document.Size(edits, TDesignDocument::TSizeMode::Value, 90, TDesignDocument::TSizeMode::Shrink, 0));
    EXPECT_EQ(bounds("Edit2").size(), QSize(90, 25));

    // The factor is a percentage and applies to positions and sizes alike: Edit3 at (10, 70) with
    // 90 by 25 becomes (20, 140) with 180 by 50. The form's client area is scaled too, from 300 by
    // 200 to 600 by 400.
    EXPECT_TRUE(document.Scale(200));
    EXPECT_EQ(bounds("Edit3"), QRect(20, 140, 180, 50));
    EXPECT_EQ(document.Bounds("DesignForm").size(), QSize(600, 400));

    // Scaling put the tops at 20, 80 and 140, which is evenly spaced already. Moving Edit2 to 110
    // first gives the command something to do; it brings the top back to (20 + 140) / 2 = 80.
    EXPECT_TRUE(document.MoveBy({"Edit2"}, 0, 30));
    EXPECT_TRUE(document.Align(edits, TDesignDocument::THorzAlign::None, TDesignDocument::TVertAlign::SpaceEqually));
    EXPECT_EQ(bounds("Edit2").top(), 80);
    EXPECT_TRUE(
        document.Align({"Edit1"}, TDesignDocument::THorzAlign::CenterInWindow, TDesignDocument::TVertAlign::None));
    EXPECT_EQ(bounds("Edit1").left(), (600 - 180) / 2);

    while (document.UndoStack()->canUndo())
        document.UndoStack()->undo();
    // The comparison covers the whole text, so an undo that leaves an extra property behind fails
    // even when the bounds are right again.
    EXPECT_EQ(document.Text(), original);
}

TEST_F(DesignDocument, CreationOrderAndTabOrderAreWrittenIntoTheText)
{
    document.Load(ThreeEdits);
    document.Insert("CTimer", "DesignForm", {0, 0});
    // The edit is inserted between the two non-visual components on purpose, so that the
    // reordering has to work around a control.
    document.Insert("CEdit", "DesignForm", {0, 100});
    document.Insert("COpenDialog", "DesignForm", {40, 0});
    EXPECT_EQ(document.NonVisualNames(), (QByteArrayList{"Timer1", "OpenDialog1"}));
    // The two names swap the places they already hold in the list of children. Edit1 to Edit3,
    // Timer1, Edit4, OpenDialog1 becomes Edit1 to Edit3, OpenDialog1, Edit4, Timer1.
    EXPECT_TRUE(document.SetCreationOrder({"OpenDialog1", "Timer1"}));
    const QByteArray text = document.Text();
    EXPECT_LT(text.indexOf("object OpenDialog1"), text.indexOf("object Timer1"));
    // The controls keep their places between them.
    EXPECT_LT(text.indexOf("object Edit3"), text.indexOf("object OpenDialog1"));
    ASSERT_TRUE(document.UndoStack()->canUndo());
    document.UndoStack()->undo();
    EXPECT_EQ(document.NonVisualNames(), (QByteArrayList{"Timer1", "OpenDialog1"}));
    document.UndoStack()->redo();
    EXPECT_LT(text.indexOf("object OpenDialog1"), text.indexOf("object Edit4"));
    EXPECT_LT(text.indexOf("object Edit4"), text.indexOf("object Timer1"));

    // An empty container name stands for the form itself. The names are given in the wanted order,
    // and the position in the list becomes the stored number, so Edit3 gets 0.
    EXPECT_TRUE(document.SetTabOrder({}, {"Edit3", "Edit1", "Edit4", "Edit2"}));
    EXPECT_EQ(document.TabOrderNames({}), (QByteArrayList{"Edit3", "Edit1", "Edit4", "Edit2"}));
    EXPECT_TRUE(document.Text().contains("object Edit3: CEdit\r\n    Left = 50\r\n    Top = 70\r\n    Width = 80\r\n"
                                         "    Height = 25\r\n    TabOrder = 0\r\n"))
        << document.Text().constData();
}

TEST_F(DesignDocument, ANewControlComesLastInItsContainersTabOrderAndStoresIt)
{
    document.Load(ThreeEdits);
    const QByteArray edit = document.Insert("CEdit", "DesignForm", {0, 100});
    const QByteArray button = document.Insert("CButton", "DesignForm", {0, 140});
    const QByteArray panel = document.Insert("CPanel", "DesignForm", {150, 100});
    // The panel counts for itself: its first control gets 0, although the form has already reached
    // 5.
    const QByteArray inner = document.Insert("CEdit", panel, {8, 8});
    const QByteArray timer = document.Insert("CTimer", "DesignForm", {0, 0});
    const struct
    {
        // The loaded edits store no order but still take up the places 0 to 2, so the first new
        // control on the form gets 3.
        QByteArray name;
        qint64 order; // -1: no tab order
    } cases[] = {{edit, 3}, {button, 4}, {panel, 5}, {inner, 0}, {timer, -1}};
    // The text is parsed on its own instead of asking the document, so the check sees what was
    // written and not a value worked out on request.
    const TFormObject stored = TFormText::Read(document.Text());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.constData());
        const TFormObject *o = stored.Find(c.name);
        ASSERT_NE(o, nullptr);
        const TFormProperty *order = o->Property("TabOrder");
        if (c.order < 0) {
            EXPECT_EQ(order, nullptr);
            continue;
        }
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->Value.Int, c.order);
    }
    // Controls with a stored order are listed ahead of the loaded edits, which store none, even
    // though those come earlier in the text.
    EXPECT_EQ(document.TabOrderNames({}).first(3), (QByteArrayList{edit, button, panel}));
}

TEST_F(DesignDocument, CopiedComponentsPasteUnderNewNamesWithTheirChildren)
{
    document.Load(ThreeEdits);
    const QByteArray panel = document.Insert("CPanel", "DesignForm", {0, 120});
    document.Insert("CLabel", panel, {4, 4});
    // The label is named along with the panel that contains it. Writing it a second time would
    // paste one copy too many.
    const QByteArray text = document.CopyText({panel, "Label1", "Edit1"});
    // The label comes with its panel, not twice.
    EXPECT_EQ(text.count("object Label1"), 1);
    // The result lists the top components only. The label in the panel is renamed as well, to
    // Label2, but has to be looked up through its parent.
    const QByteArrayList pasted = document.Paste(text, "DesignForm");
    EXPECT_EQ(pasted, (QByteArrayList{"Panel2", "Edit4"}));
    EXPECT_EQ(document.ParentOf("Label2"), "Panel2");
    // The copy is shifted by 8 in both directions so that it does not cover its original exactly.
    EXPECT_EQ(bounds("Edit4").topLeft(), bounds("Edit1").topLeft() + QPoint(8, 8));
    EXPECT_TRUE(document.Check().isEmpty());
    EXPECT_THROW(document.Paste("object X: CNothing\r\nend\r\n", "DesignForm"), EFormError);

    // Copied far from the corner, or where the form's client area ends, a control still lands
    // inside the client area of the form (or container) it is pasted on.
    const QRect client = bounds("DesignForm");
    ASSERT_FALSE(client.isEmpty());
    // At 5000 by 5000 the edit lies far outside the 300 by 200 form, so the usual shift cannot be
    // enough and the place has to be pulled back. The text also ends without a line break after
    // the last word, and must still be read.
    const QByteArray far =
        "object Edit9: CEdit\r\n  Left = 5000\r\n  Top = 5000\r\n  Width = 121\r\n  Height = 21\r\nend";
    for (const QByteArray &into : {QByteArray("DesignForm"), panel}) {
        SCOPED_TRACE(into.constData());
        const QByteArrayList landed = document.Paste(far, into);
        ASSERT_EQ(landed.size(), 1);
        // A child's position is relative to its container, so the allowed area starts at (0, 0)
        // and takes just the container's size, not its position.
        const QRect inside(QPoint(), document.Bounds(into).size());
        const QRect landedAt = document.Bounds(landed.first());
        EXPECT_TRUE(inside.contains(landedAt)) << landedAt.x() << "," << landedAt.y();
    }
}

TEST(FormLayout, AlignedControlsTakeTheEdgesAndAnchoredOnesFollowThem)
{
    const TFormObject form =
        TFormText::Read("object F: TDesignForm\r\n"
                        "  object Top1: CPanel\r\n    Height = 30\r\n    Align = alTop\r\n  end\r\n"
                        "  object Bottom1: CPanel\r\n    Height = 20\r\n    Align = alBottom\r\n  end\r\n"
                        "  object Left1: CPanel\r\n    Width = 40\r\n    Align = alLeft\r\n  end\r\n"
                        "  object Client1: CPanel\r\n    Align = alClient\r\n  end\r\n"
                        "  object Fixed: CEdit\r\n    Left = 10\r\n    Top = 10\r\n    Width = 50\r\n"
                        "    Height = 20\r\n  end\r\n"
                        "  object Right: CEdit\r\n    Left = 100\r\n    Top = 10\r\n    Width = 50\r\n"
                        "    Height = 20\r\n    Anchors = [akTop, akRight]\r\n  end\r\n"
                        "  object Wide: CEdit\r\n    Left = 10\r\n    Top = 50\r\n    Width = 100\r\n"
                        "    Height = 20\r\n    Anchors = [akLeft, akTop, akRight, akBottom]\r\n  end\r\n"
                        "end\r\n");
    // The first size is the one the form was designed at, the second the one it has now; anchored
    // controls follow the difference, here 100 in each direction.
    const auto places = TFormLayout::Place(form, QSize(200, 100), QSize(300, 200), TFormClassRegistry::Instance());
    EXPECT_EQ(places.value("Top1"), QRect(0, 0, 300, 30));
    EXPECT_EQ(places.value("Bottom1"), QRect(0, 180, 300, 20));
    // Top and bottom panels take their strips first: the left panel gets what lies between 30 and
    // 180, a height of 150, and the client panel the remaining 300 - 40 = 260 of the width.
    EXPECT_EQ(places.value("Left1"), QRect(0, 30, 40, 150));
    EXPECT_EQ(places.value("Client1"), QRect(40, 30, 260, 150));
    // Without Anchors a control holds to the left and top edges, so growth does not move it. Nor
    // do the aligned panels push it aside: it stays at (10, 10), within the strip of the top
    // panel.
    EXPECT_EQ(places.value("Fixed"), QRect(10, 10, 50, 20));
    // Anchored to the right but not to the left, the control keeps its width and moves by the
    // growth: 100 + 100 = 200.
    EXPECT_EQ(places.value("Right"), QRect(200, 10, 50, 20));
    // Held at opposite edges a control stretches instead of moving: 100 + 100 wide and 20 + 100
    // high.
    EXPECT_EQ(places.value("Wide"), QRect(10, 50, 200, 120));
}
