// The code designer bridge end to end against the development server: the form class
// Demo.PersonForm gains, renames and loses the property of a component, and its event handlers
// are made, listed, renamed and judged by their code.
#include "classexplorer/members_fixture.h"
#include "support/designtesthost.h"

#include "formdesign/codedesigner.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/membercommands.h"
#include "workspace/classdocument.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs the code designer against a real form class on the development server and compares three
// things after each step: the class in memory, the explorer's tree and the errors raised. SetUp
// selects Demo.PersonForm, and the tests then call the designer as the design surface would, or go
// through a test host attached to it. Node shows whether the tree followed a change, and Refusal
// turns a user error into its text. The designer works through the same member commands the
// explorer uses, so a deletion can start from either side.
class CodeDesignerDevServer : public InheritanceDevServer
{
protected:
    // The base fixture is set up first because SelectClass needs its explorer. A fatal failure
    // here keeps the test body from running, so the tests may use form without checking it for
    // null.
    void SetUp() override
    {
        InheritanceDevServer::SetUp();
        form = SelectClass("Demo.PersonForm");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Loaded);
    }
    TClassNode *Node(quint8 kind, const QByteArray &name)
    {
        return explorer.Tree().FindClassTreeNode(kind, "Demo.PersonForm", nullptr, name);
    }
    // Gives the text of a user error, or an empty string when the action goes through. Other
    // exception types are not caught and fail the test.
    QString Refusal(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const ETolvanUserError &e) {
            return e.message();
        }
        return {};
    }

    // Declaration order matters: C++ initialises members in this order, and the designer's
    // constructor is handed a reference to members.
    TMemberCommands members{explorer, inheritance, notes};
    TTolvanCodeDesigner designer{explorer, inheritance, members};
    TCacheClass *form = nullptr;
};

} // namespace

TEST_F(CodeDesignerDevServer, AComponentsPropertyFollowsItsInsertionRenameAndDeletion)
{
    int undoChanges = 0;
    designer.UndoStateChanged = [&] { ++undoChanges; };
    // The arguments are the control's class, its old name and its new name. An empty old name
    // means an insertion, two names a rename, and an empty new name a deletion.
    designer.ControlNameChanging("CEdit", {}, "Edit2");
    ASSERT_NE(form->GetProperty("Edit2"), nullptr);
    EXPECT_EQ(form->GetProperty("Edit2")->Type, "%TMEdit");
    EXPECT_NE(Node(ckProperty, "Edit2"), nullptr);
    EXPECT_TRUE(ClassModified(*form));

    designer.ControlNameChanging("CEdit", "Edit2", "NameEdit");
    EXPECT_EQ(form->GetProperty("Edit2"), nullptr);
    ASSERT_NE(form->GetProperty("NameEdit"), nullptr);
    EXPECT_EQ(Node(ckProperty, "Edit2"), nullptr);
    EXPECT_NE(Node(ckProperty, "NameEdit"), nullptr);

    // Form is a property of the superclass %Library.TMFormClass; names outside the member-name
    // grammar would break the generated code.
    EXPECT_EQ(Refusal([&] { designer.ControlNameChanging("CEdit", "NameEdit", "Form"); }),
              "Property with the same name already exists!");
    for (const char *bad : {"Name_Edit", "1Edit", "Name Edit", "x\"y", "%Edit"})
        EXPECT_FALSE(Refusal([&] { designer.ControlNameChanging("CEdit", "NameEdit", bad); }).isEmpty()) << bad;
    // A refused rename must leave the old property in place, since the steps below still delete it
    // by that name.
    EXPECT_NE(form->GetProperty("NameEdit"), nullptr);
    EXPECT_EQ(form->GetProperty("Form"), nullptr);

    designer.ControlNameChanging("CEdit", "NameEdit", {});
    EXPECT_EQ(form->GetProperty("NameEdit"), nullptr);
    EXPECT_EQ(Node(ckProperty, "NameEdit"), nullptr);
    EXPECT_EQ(undoChanges, 3) << "added, renamed, deleted; the refusals changed nothing";

    // Off the Design page nothing happens.
    designer.DesignPageActive = [] { return false; };
    designer.ControlNameChanging("CButton", {}, "Button2");
    EXPECT_EQ(form->GetProperty("Button2"), nullptr);
}

TEST_F(CodeDesignerDevServer, HandlersAreMadeListedByTheirArgumentsAndJudgedByTheirCode)
{
    // The three states show up in this test: 1 for a method that does not exist, 0 for one that
    // holds only its generated frame, and 2 once user code has been added.
    EXPECT_EQ(designer.MethodState("Button1Click"), 1);
    EXPECT_FALSE(designer.MethodExists("Button1Click"));
    designer.CreateMethod("Button1Click", "TNotifyEvent");
    TCacheMethod *click = form->GetMethod("Button1Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->FormalSpec, "Args:%String");
    // The first code line records the argument names. FormalSpec alone says only %String, so
    // GetMethods needs this line to tell one event's handlers from another's.
    EXPECT_EQ(click->Code.first(), " ; Args format: $lb(Sender)");
    EXPECT_NE(Node(ckMethod, "Button1Click"), nullptr);
    EXPECT_TRUE(designer.MethodExists("Button1Click"));
    EXPECT_EQ(designer.MethodState("Button1Click"), 0);

    // A second create keeps the method as it is.
    click->Code.insert(click->Code.indexOf(" ;End of user code"), " w \"hello\"");
    designer.CreateMethod("Button1Click", "TNotifyEvent");
    // Still 2: had the second create written a fresh frame, the inserted line would be gone and
    // the state back at 0.
    EXPECT_EQ(designer.MethodState("Button1Click"), 2);

    // Only handlers whose argument line names the event's arguments fit it.
    designer.CreateMethod("Edit1KeyPress", "TKeyPressEvent");
    EXPECT_EQ(designer.GetMethods("TNotifyEvent"), QByteArrayList{"Button1Click"});
    EXPECT_EQ(designer.GetMethods("TKeyPressEvent"), QByteArrayList{"Edit1KeyPress"});
    click->Code.first() = " ; Args format: $lb(Sender,X)";
    EXPECT_TRUE(designer.GetMethods("TNotifyEvent").isEmpty());
    click->Code.first() = " ; Args format: $lb(Sender)";

    EXPECT_EQ(designer.EnumerateMethods(), (QByteArrayList{"Button1Click", "Edit1KeyPress"}));
    // One name a line, each ended by CR LF, in the order EnumerateMethods gives.
    EXPECT_EQ(designer.SourceText(), "Button1Click\r\nEdit1KeyPress\r\n");

    EXPECT_EQ(Refusal([&] { designer.RenameMethod("Edit1KeyPress", "Button1Click"); }),
              "Method with the same name already exists!");
    // An underscore or a leading percent sign is refused for handlers as it is for properties,
    // both when creating and when renaming.
    EXPECT_FALSE(Refusal([&] { designer.CreateMethod("Edit1_Change", "TNotifyEvent"); }).isEmpty());
    EXPECT_FALSE(Refusal([&] { designer.CreateMethod("%Change", "TNotifyEvent"); }).isEmpty());
    EXPECT_FALSE(Refusal([&] { designer.RenameMethod("Edit1KeyPress", "%KeyPress"); }).isEmpty());
    EXPECT_EQ(form->GetMethod("Edit1_Change"), nullptr);
    designer.RenameMethod("Edit1KeyPress", "NameKeyPress");
    EXPECT_NE(Node(ckMethod, "NameKeyPress"), nullptr);
    EXPECT_EQ(form->GetMethod("Edit1KeyPress"), nullptr);

    EXPECT_EQ(Refusal([&] { designer.ShowMethod("Nowhere"); }), "Can't find method 'Nowhere'");
    TClassNode *shown = nullptr;
    // ShowMethod passes the tree node to this callback, so the test can compare it with the node
    // found by name.
    designer.ShowMethodNode = [&](TClassNode *node) { shown = node; };
    designer.ShowMethod("NameKeyPress");
    EXPECT_EQ(shown, Node(ckMethod, "NameKeyPress"));

    designer.DeleteMethod("NameKeyPress", nullptr);
    EXPECT_NE(form->GetMethod("NameKeyPress"), nullptr) << "without a class nothing is deleted";
    designer.DeleteMethod("NameKeyPress", form);
    EXPECT_EQ(form->GetMethod("NameKeyPress"), nullptr);
    EXPECT_EQ(Node(ckMethod, "NameKeyPress"), nullptr);
}

// The deletion starts in the explorer here: DeleteMemberNode calls the PropertyDeleting hook, and
// the designer then removes the component from the host. Without the hook, the form would keep a
// component whose property is gone.
TEST_F(CodeDesignerDevServer, DeletingAComponentsPropertyInTheExplorerDropsTheComponent)
{
    DesignTestHost host;
    designer.Attach(host);
    // The test does not choose the name; the host returns it, and the attached designer has
    // already added the property of that name to the form class.
    const QByteArray name = host.InsertComponent("CButton", "DesignForm", {8, 8});
    TClassNode *node = Node(ckProperty, name);
    ASSERT_NE(node, nullptr);
    members.PropertyDeleting = [&](TCacheClass &cls, const QByteArray &property) {
        designer.PropertyDeleting(host, cls, property);
    };
    members.DeleteMemberNode(node);
    EXPECT_EQ(host.Component(name), nullptr);
    EXPECT_EQ(form->GetProperty(name), nullptr);
    EXPECT_EQ(Node(ckProperty, name), nullptr);
    // The next component is followed again.
    host.InsertComponent("CButton", "DesignForm", {8, 40});
    // Checking the same name works because the deletion freed it, so the second button gets it
    // again.
    EXPECT_NE(form->GetProperty(name), nullptr);
}
