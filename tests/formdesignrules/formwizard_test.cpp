// The Form Wizard's model with a fixed font (6 pixels a character): the property tree and its
// three states, the field list the ticks give, and the form and code built from the fields.
#include "formdesign/formwizard.h"

#include "listcodec/tolvanerror.h"
#include "platform/forms/binaryform.h"

#include <gtest/gtest.h>

namespace {

// Checks the wizard in two halves: a property tree that turns ticks into a field list, and
// BuildWizardForm, which turns fields and options into a form with its load and save code.
// Measuring text at 6 pixels a character makes positions predictable, so the layout tests can
// compute them by hand. DemoProperties stands in for the class dictionary and DemoTree fills a
// tree from it. The form tests skip the tree: they make their fields with Field and read the
// result back through Child and Prop.
const TTextWidth kFixedFont = [](const QString &text) { return int(text.size()) * 6; };

// Demo.Person: simple fields, a reference to Demo.Address, a list of strings, a list of
// Demo.Phone (two properties), and what the tree leaves out.
QList<TFormWizardProperty> DemoProperties(const QByteArray &cls)
{
    if (cls == "Demo.Person")
        return {{"Name", "%String", pcNone, "Full name"},
                {"DOB", "%Date", pcNone, {}},
                {"%Concurrency", "%Integer", pcNone, {}},
                {"Photo", "%Stream", pcBinaryStream, {}},
                {"Home", "Demo.Address", pcNone, {}},
                {"Tags", "%String", pcList, {}},
                {"Phones", "Demo.Phone", pcList, {}}};
    // City has the type %CacheString, which the tree reports as %String, and Lines is a list,
    // which is dropped when the class appears below another one.
    if (cls == "Demo.Address")
        return {{"City", "%CacheString", pcNone, {}}, {"Zip", "%String", pcNone, {}}, {"Lines", "%String", pcList, {}}};
    if (cls == "Demo.Phone")
        return {{"Kind", "%String", pcNone, "Kind"}, {"Number", "%String", pcNone, {}}};
    // Both properties fall under the leave-out rules, one by its percent name and one as a stream,
    // so the tree for this class is empty.
    if (cls == "Demo.Hidden")
        return {{"%Id", "%Integer", pcNone, {}}, {"Data", "%Stream", pcCharacterStream, {}}};
    return {};
}

// The second callback decides which types are object classes that can be expanded; here those are
// the names starting with Demo.
TWizardTree DemoTree(const QByteArray &cls = "Demo.Person")
{
    TWizardTree tree(DemoProperties, [](const QByteArray &type) { return type.startsWith("Demo."); });
    tree.Fill(cls);
    return tree;
}

TEST(FormWizardTree, LeavesOutPercentNamesAndStreamsAndShowsCollections)
{
    TWizardTree tree = DemoTree();
    QStringList texts;
    for (const auto &n : tree.Root()->Children)
        texts << n->Text();
    EXPECT_EQ(texts, QStringList({"Name", "DOB", "Home", "Tags {List}", "Phones {List}"}));
    EXPECT_TRUE(tree.Find("Home")->Unexpanded());
    EXPECT_TRUE(tree.Find("Tags")->Children.empty());
    EXPECT_TRUE(DemoTree("Demo.Hidden").IsEmpty());

    // Expanded, an object property shows its class's properties without collections.
    tree.Expand(tree.Find("Home"));
    // Two children, City and Zip; the list Lines is left out at this level, although Person's own
    // lists are shown at the top level.
    ASSERT_EQ(tree.Find("Home")->Children.size(), 2u);
    EXPECT_EQ(tree.Find("Home.City")->Type, "%String");
}

TEST(FormWizardTree, ClicksFollowTheThreeStates)
{
    TWizardTree tree = DemoTree();
    TWizardTree::TNode *home = tree.Find("Home");

    // An unexpanded object property does not take a tick.
    tree.Click(home);
    EXPECT_EQ(home->State, TWizardTree::Unchecked);

    tree.Expand(home);
    tree.Click(tree.Find("Home.City"));
    // A parent's state is worked out from its children: one of two ticked gives Partly, both give
    // Checked, and taking one away gives Partly again.
    EXPECT_EQ(home->State, TWizardTree::Partly);
    tree.Click(tree.Find("Home.Zip"));
    EXPECT_EQ(home->State, TWizardTree::Checked);
    tree.Click(tree.Find("Home.City"));
    EXPECT_EQ(home->State, TWizardTree::Partly);

    // A partly checked node unchecks with all below it; checking takes the expanded ones along.
    tree.Click(home);
    // Home is Partly at this point with only Zip ticked, so the click clears Zip as well. The next
    // click starts from Unchecked and ticks both children.
    EXPECT_EQ(home->State, TWizardTree::Unchecked);
    EXPECT_EQ(tree.Find("Home.Zip")->State, TWizardTree::Unchecked);
    tree.Click(home);
    EXPECT_EQ(tree.Find("Home.City")->State, TWizardTree::Checked);
    EXPECT_EQ(tree.Find("Home.Zip")->State, TWizardTree::Checked);

    // Unexpanded object nodes below a checked one stay unchecked.
    TWizardTree::TNode *phones = tree.Find("Phones");
    tree.Click(phones);
    EXPECT_EQ(phones->State, TWizardTree::Unchecked) << "Phones holds only its placeholder";
}

TEST(FormWizardTree, FieldsComeInDisplayOrderAndListsBecomeArrays)
{
    TWizardTree tree = DemoTree();
    tree.Click(tree.Find("Name"));
    tree.Expand(tree.Find("Home"));
    tree.Click(tree.Find("Home.City"));
    tree.Click(tree.Find("Tags"));
    // Phones must be expanded first: until then it holds only a placeholder, and Phones.Kind does
    // not exist as a node.
    tree.Expand(tree.Find("Phones"));
    tree.Click(tree.Find("Phones.Kind"));
    tree.Click(tree.Find("Phones.Number"));

    const QList<TPropData> fields = tree.Fields();
    // Five ticks give four fields, because Kind and Number are gathered under the one entry for
    // Phones.
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0].Name, "Name");
    EXPECT_EQ(fields[0].DisplayName, "Full name");
    EXPECT_EQ(fields[1].Name, "Home.City");
    // Without a caption in the class, the display name falls back to the full path.
    EXPECT_EQ(fields[1].DisplayName, "Home.City");
    EXPECT_EQ(fields[1].Width, 121);
    // Two list properties, each an array entry with its own sub-fields.
    EXPECT_TRUE(fields[2].IsArray);
    EXPECT_EQ(fields[2].Name, "Tags");
    EXPECT_TRUE(fields[2].Fields.isEmpty());
    EXPECT_TRUE(fields[3].IsArray);
    EXPECT_EQ(fields[3].CollectionKind, pcList);
    ASSERT_EQ(fields[3].Fields.size(), 2);
    EXPECT_EQ(fields[3].Fields[0].Name, "Kind");
    EXPECT_EQ(fields[3].Fields[0].DisplayName, "Kind");
    // A sub-field's Name is relative to its list, but the fallback display name keeps the whole
    // path, hence Phones.Number.
    EXPECT_EQ(fields[3].Fields[1].DisplayName, "Phones.Number");
}

// The default width of 121 is the one the tree gives Home.City, so a field made here resembles one
// that came from ticks.
TPropData Field(const QByteArray &name, int width = 121, const QString &caption = {})
{
    TPropData f;
    f.Name = name;
    f.DisplayName = caption.isEmpty() ? QString::fromUtf8(name) : caption;
    f.Width = width;
    return f;
}

// Gives -1 for a property that is not set, a value that none of the expected positions or sizes
// takes.
qint64 Prop(const TFormObject &o, const char *name)
{
    const TFormProperty *p = o.Property(name);
    return p ? p->Value.Int : -1;
}

// Searches only the form's direct children. The pointer refers into the result, so the
// TWizardResult must outlive it; the tests keep it in a local variable for that reason.
const TFormObject *Child(const TWizardResult &r, const QByteArray &name)
{
    for (const TFormObject &c : r.Form.Children)
        if (c.Name == name)
            return &c;
    return nullptr;
}

TEST(FormWizardForm, TheWidthRuleGivesThreeHundredBelowANeedOf280)
{
    TWizardOptions options;
    options.LabelPlacement = 1; // on top: the need is the wider of caption and control
    options.MBCaptions.clear();
    const struct
    {
        // The caption A measures only 6 pixels, so the control's width decides the need. Below 280
        // the form is 300 wide; from 280 on it is the need plus 10, so 280 gives 290 and 400 gives
        // 410.
        int need;
        int width;
    } cases[] = {{150, 300}, {279, 300}, {280, 290}, {400, 410}};
    for (const auto &c : cases) {
        const TWizardResult r = BuildWizardForm("User.F", {Field("A", c.need)}, options, kFixedFont);
        EXPECT_EQ(Prop(r.Form, "ClientWidth"), c.width) << c.need;
        for (const TFormObject &control : r.Form.Children)
            EXPECT_LE(Prop(control, "Left") + Prop(control, "Width"), c.width) << c.need << " " << control.Name.data();
    }
}

TEST(FormWizardForm, HorizontalFieldsWrapWhenTheCaptionLeavesNoRoom)
{
    TWizardOptions options;
    options.LabelPlacement = 0;
    options.FieldsPlacement = 0;
    options.MBCaptions.clear();
    // Needs 6+8+100 = 114 each: two fit in 300, a third does not; a long caption wraps at once.
    const TWizardResult r =
        BuildWizardForm("User.F", {Field("A", 100), Field("B", 100), Field("C", 100), Field("D", 40, QString(30, u'x'))},
                        options, kFixedFont);
    const TFormObject *a = Child(r, "edtA"), *b = Child(r, "edtB"), *c = Child(r, "edtC"), *d = Child(r, "edtD");
    ASSERT_TRUE(a && b && c && d);
    // A and B share a row. A third need of 114 would bring the row to 342, more than 300, so C
    // starts a new one. D's caption alone takes 30 * 6 = 180, and with 8 and 40 it needs 228,
    // which does not fit beside C.
    EXPECT_EQ(Prop(*a, "Top"), Prop(*b, "Top"));
    EXPECT_GT(Prop(*b, "Left"), Prop(*a, "Left") + 100);
    EXPECT_GT(Prop(*c, "Top"), Prop(*a, "Top"));
    // A wrapped row starts at the left margin of 5 again, with the label first.
    EXPECT_EQ(Prop(*Child(r, "lblC"), "Left"), 5);
    EXPECT_GT(Prop(*d, "Top"), Prop(*c, "Top"));
    // The label sits 4 lower, the edit 8 right of it.
    EXPECT_EQ(Prop(*Child(r, "lblA"), "Top"), Prop(*a, "Top") + 4);
    // Margin 5, caption of one character 6, gap 8: the edit starts at 19.
    EXPECT_EQ(Prop(*a, "Left"), 5 + 6 + 8);
    EXPECT_EQ(Prop(r.Form, "ClientHeight"), Prop(*d, "Top") + 21 + 4);
}

TEST(FormWizardForm, FormButtonsFollowTheirCaptions)
{
    TWizardOptions options;
    options.MBCaptions.clear();
    // The form without buttons is the baseline; the other two differ from it only in captions and
    // position, so the differences measure the button area alone.
    const TWizardResult plain = BuildWizardForm("User.F", {Field("A")}, options, kFixedFont);
    options.MBCaptions = QStringLiteral("OK,Cancel");
    const TWizardResult bottom = BuildWizardForm("User.F", {Field("A")}, options, kFixedFont);
    options.MBPosition = 1;
    const TWizardResult right = BuildWizardForm("User.F", {Field("A")}, options, kFixedFont);

    int buttons = 0;
    for (const TFormObject &c : plain.Form.Children)
        buttons += c.ClassName == "CButton";
    EXPECT_EQ(buttons, 0);
    // A row of buttons at the bottom makes the form 50 higher and leaves its width alone.
    EXPECT_EQ(Prop(bottom.Form, "ClientHeight"), Prop(plain.Form, "ClientHeight") + 50);
    EXPECT_EQ(Prop(bottom.Form, "ClientWidth"), Prop(plain.Form, "ClientWidth"));
    const TFormObject *cancel = Child(bottom, "btnCancel");
    ASSERT_NE(cancel, nullptr);
    // The row is aligned to the right: the last button, 75 wide, ends 5 before the form's edge.
    EXPECT_EQ(Prop(*cancel, "Left") + 75, Prop(bottom.Form, "ClientWidth") - 5);
    const TFormObject *ok = Child(right, "btnOK");
    ASSERT_NE(ok, nullptr);
    // Buttons at the right stand in a column of their own, 10 beyond the width the fields need,
    // with each button 29 below the one before: 5, then 34.
    EXPECT_EQ(Prop(*ok, "Left"), Prop(plain.Form, "ClientWidth") + 10);
    EXPECT_EQ(Prop(*Child(right, "btnCancel"), "Top"), 5 + 29);
    EXPECT_GE(Prop(right.Form, "ClientWidth"), Prop(*ok, "Left") + 75);
}

TEST(FormWizardForm, AListOfObjectsBecomesAListViewOrAGridWithItsLines)
{
    TPropData phones = Field("Phones");
    phones.IsArray = true;
    phones.CollectionKind = pcList;
    phones.Fields = {Field("Kind", 60), Field("Number", 90)};
    TWizardOptions options;
    options.ListControl = 1;
    const TWizardResult view = BuildWizardForm("User.F", {Field("Name"), phones}, options, kFixedFont);
    const TFormObject *list = Child(view, "lstPhones");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ClassName, "CListView");
    // The list is as wide as its columns together plus 30, here 180.
    EXPECT_EQ(Prop(*list, "Width"), 60 + 90 + 30);
    EXPECT_EQ(list->Property("Columns")->Value.CollectionItems.size(), 2);
    // The first sub-field becomes the item's caption and the rest go into the $lb list, while the
    // collection key NextItem is passed along with the item. BeginUpdate and Clear come before the
    // loop, so a second load replaces the rows instead of adding to them.
    EXPECT_EQ(view.LoadCode,
              TByteLines({" s ..edtName.Text=ObjectRef.Name", " d ..lstPhones.Items.BeginUpdate()",
                          " d ..lstPhones.Items.Clear()", " n NextItem s NextItem=\"\"",
                          " f  s NextItem=ObjectRef.Phones.Next(NextItem) q:NextItem=\"\"  d "
                          "..lstPhones.Items.AddItem(ObjectRef.Phones.GetAt(NextItem).Kind,-1,NextItem,$lb("
                          "ObjectRef.Phones.GetAt(NextItem).Number))",
                          " d ..lstPhones.Items.EndUpdate()", " q"}));
    // Only the plain field is written back; the list adds nothing to the save code.
    EXPECT_EQ(view.SaveCode, TByteLines({" s ObjectRef.Name=..edtName.Text", " q"}));
    // Add, Edit, Delete below the list, their row ending at its right edge.
    const TFormObject *del = Child(view, "btnDelete");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(Prop(*del, "Left") + 75, Prop(*list, "Left") + Prop(*list, "Width"));
    EXPECT_EQ(Prop(*del, "Top"), Prop(*list, "Top") + 200 + 4);

    options.ListControl = 0;
    options.LBVPosition = 1;
    const TWizardResult grid = BuildWizardForm("User.F", {phones}, options, kFixedFont);
    const TFormObject *g = Child(grid, "bgrPhones");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ClassName, "CButtonGrid");
    // With LBVPosition at 1 the buttons go above the list: they keep the top margin of 5, and the
    // grid moves down by 29.
    EXPECT_EQ(Prop(*g, "Top"), 5 + 29);
    EXPECT_EQ(Prop(*Child(grid, "btnAdd"), "Top"), 5);
    // The grid takes a row as one string, so the sub-fields are joined with a tilde instead of
    // being passed as a $lb list.
    EXPECT_TRUE(grid.LoadCode.contains(" f  s NextItem=ObjectRef.Phones.Next(NextItem) q:NextItem=\"\"  d "
                                       "..bgrPhones.AddObject(ObjectRef.Phones.GetAt(NextItem).Kind_\"~\"_ObjectRef."
                                       "Phones.GetAt(NextItem).Number,NextItem)"));
}

TEST(FormWizardForm, ReferencesAndLookupsWriteTheirLines)
{
    TPropData home = Field("HomeId");
    home.IsReference = true;
    home.ReferenceClass = "Demo.Address";
    home.ReferenceField = "City";
    TPropData kind = Field("Kind");
    kind.IsLookup = true;
    kind.Query = {"Demo.Kind", "Extent", "Name", "ID"};
    const TWizardResult r = BuildWizardForm("User.F", {home, kind}, TWizardOptions(), kFixedFont);
    // The reference is opened by its id into tmpOref and shows the City of that object. For the
    // lookup, the query has to run before IndexOf, because it fills the items that are searched.
    EXPECT_EQ(r.LoadCode, TByteLines({" n tmpOref", " s tmpOref=##class(Demo.Address).%OpenId(ObjectRef.HomeId)",
                                      " s ..edtHomeId.Text=tmpOref.City",
                                      " ;TODO: Insert query parameters if necessary", " d ..cmbKind.ExecuteQuery()",
                                      " s ..cmbKind.ItemIndex=..cmbKind.Items.IndexOf(ObjectRef.Kind)", " q"}));
    // HomeId has no line here: the edit shows the City of the referenced object, not the id, so
    // writing its text back would store the wrong value.
    EXPECT_EQ(r.SaveCode, TByteLines({" s ObjectRef.Kind=..cmbKind.Text", " q"}));
    const TFormObject *combo = Child(r, "cmbKind");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Property("Query.QueryFields")->Value.StringBytes(), "Name");
    EXPECT_EQ(combo->Property("Style")->Value.Text, "csDropDownList");
}

TEST(FormWizardForm, NamesOutsideTheGrammarFallBackAndPathsAreRefused)
{
    // A path of a referenced object and a caption with a blank give numbered controls; a
    // second button of one caption too.
    TPropData tags = Field("Tags");
    tags.IsArray = true;
    TPropData lines = Field("Lines");
    lines.IsArray = true;
    const TWizardResult r =
        BuildWizardForm("User.F", {Field("Home.City"), tags, lines}, TWizardOptions(), kFixedFont);
    EXPECT_NE(Child(r, "Label1"), nullptr);
    EXPECT_NE(Child(r, "Edit1"), nullptr);
    EXPECT_NE(Child(r, "btnAdd"), nullptr);
    // The first list already took btnAdd, and control names must be unique within the form, so
    // this one gets a number.
    EXPECT_NE(Child(r, "Button1"), nullptr) << "the second list's Add";
    // Only the control's name falls back; the code still reads the property by its full path.
    EXPECT_TRUE(r.LoadCode.contains(" s ..Edit1.Text=ObjectRef.Home.City"));

    const char *bad[] = {"Name\" d ^X", "A,B", "1A", ""};
    // Paths are pasted into the generated code as they are, so a quote, a comma, a leading digit
    // or an empty name is refused with a user error before any code is built.
    for (const char *path : bad)
        EXPECT_THROW(BuildWizardForm("User.F", {Field(path)}, TWizardOptions(), kFixedFont), ETolvanUserError) << path;
    TPropData ref = Field("HomeId");
    ref.IsReference = true;
    // The class name of a reference goes inside ##class(...), where a closing bracket would end
    // the expression early, so it is checked as well.
    ref.ReferenceClass = "Demo.Address).%Kill(";
    ref.ReferenceField = "City";
    EXPECT_THROW(BuildWizardForm("User.F", {ref}, TWizardOptions(), kFixedFont), ETolvanUserError);
}

TEST(FormWizardForm, TheDesignStreamReadsBackAsTheForm)
{
    const TWizardResult r = BuildWizardForm("User.PersonForm", {Field("Name")}, TWizardOptions(), kFixedFont);
    const QByteArray stream = r.DesignStream();
    // A fatal check, because ReadResource below expects the resource header.
    ASSERT_TRUE(TBinaryForm::HasResourceHeader(stream));
    const TFormObject back = TBinaryForm::ReadResource(stream);
    EXPECT_EQ(back.ClassName, "TDesignForm");
    EXPECT_EQ(back.Property("Caption")->Value.StringBytes(), "User.PersonForm");
    // Compares only the number of controls, so the round trip is checked for the class name, the
    // caption and the child count, not for each property.
    EXPECT_EQ(back.Children.size(), r.Form.Children.size());
}

} // namespace
