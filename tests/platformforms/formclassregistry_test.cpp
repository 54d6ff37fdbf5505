/*
 * Checks the registry that describes form classes: which names it knows, what each class publishes
 * and in which order, what types the members have, and which values reach the form text. Most
 * tests use the one shared registry through R(), create objects with it, set values and write them
 * out as text or binary. The table parser is tested on registries of its own, so that broken or
 * made-up tables never touch the shared one. The form reader accepts class names it does not know,
 * and CheckClasses is the separate step that refuses them.
 */
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"
#include "platform/forms/binaryform.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// A const reference to the shared registry, so the tests can query it and create objects but
// cannot load tables into it.
const TFormClassRegistry &R() { return TFormClassRegistry::Instance(); }

// Keeps the order of the properties, which the tests below compare as well as the names.
QByteArrayList Names(const QList<TFormPropertyInfo> &properties)
{
    QByteArrayList names;
    for (const TFormPropertyInfo &p : properties)
        names.append(p.Name);
    return names;
}

TEST(FormClassRegistry, ResolvesEveryRegisteredName)
{
    const QByteArrayList startup = TFormClassRegistry::StartupClasses();
    EXPECT_EQ(startup.size(), 141);
    // A set drops repeats, so an equal size shows that no class is listed twice.
    EXPECT_EQ(QSet<QByteArray>(startup.begin(), startup.end()).size(), 141);
    EXPECT_EQ(TFormClassRegistry::PaletteModuleClasses().size(), 7);
    EXPECT_EQ(TFormClassRegistry::ChartModuleClasses().size(), 30);
    for (const QByteArrayList &list : {startup, TFormClassRegistry::PaletteModuleClasses(),
                                       TFormClassRegistry::ChartModuleClasses()})
        for (const QByteArray &name : list) {
            SCOPED_TRACE(name.constData());
            // Stops the test at the first unknown name. Published is called as well because
            // finding a class does not yet show that its member list can be put together.
            ASSERT_NE(R().Find(name), nullptr);
            EXPECT_NO_THROW(R().Published(name));
        }
    // Counts the startup classes whose name starts with C. CQuery is left out because it is the
    // value type behind a Query property and publishes neither ControlClass nor Static.
    int palette = 0;
    for (const QByteArray &name : startup)
        if (name.startsWith('C') && name != "CQuery") {
            ++palette;
            const QByteArrayList published = Names(R().Published(name));
            EXPECT_TRUE(published.contains("ControlClass") && published.contains("Static")) << name.constData();
        }
    EXPECT_EQ(palette, 75);
}

TEST(FormClassRegistry, UnknownClassesFailByName)
{
    try {
        R().Get("TFooBar");
        FAIL() << "found";
    } catch (const EFormError &e) {
        // The message must carry the class name, since that is what tells a user which class a
        // form is missing.
        EXPECT_EQ(e.message(), QStringLiteral("Class TFooBar not found"));
    }
    // The unknown class sits two levels below the form, so CheckClasses has to go through the
    // children of children. Reading the text succeeds, because the reader does not consult the
    // registry.
    const TFormObject form = TFormText::Read("object Form1: TForm1\r\n"
                                             "  object Edit1: CEdit\r\n"
                                             "    object Odd1: TFooBar\r\n"
                                             "    end\r\n"
                                             "  end\r\n"
                                             "end\r\n");
    EXPECT_THROW(R().CheckClasses(form), EFormError);
    EXPECT_NO_THROW(R().CheckClasses(TFormText::Read("object Form1: TForm1\r\nend\r\n")));
}

TEST(FormClassRegistry, TheStudiosOwnDataAwareClassesReplaceTheLibrarys)
{
    // A library class and the studio's own share a name here, and the lookup must give the
    // studio's. The property type below shows that the members were replaced too, and not just the
    // unit name.
    EXPECT_EQ(R().Get("TDBEdit").Unit, "studio");
    EXPECT_EQ(R().Get("TCustomDBGrid").Unit, "studio");
    const auto source = R().FindProperty("TDBEdit", "DataSource");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->TypeName, "TFDataSource");
    // The palette class derives from the replaced class and so picks up its members.
    EXPECT_TRUE(R().InheritsFrom("CDBEdit", "TDBEdit"));
}

TEST(FormClassRegistry, PublishedMembersInTheirOrderWithTheirTypes)
{
    const QByteArrayList query = Names(R().Published("CQuery"));
    EXPECT_EQ(query, (QByteArrayList{"QueryClass", "QueryName", "QueryFields", "IdField"}));

    // Own holds the members the class declares itself, without the inherited ones that Published
    // puts in front.
    const QList<TFormPropertyInfo> chart = R().Get("MChart").Own;
    ASSERT_EQ(chart.size(), 81);
    EXPECT_EQ(chart.first().Name, "BackWall");
    EXPECT_EQ(chart[4].Name, "SeriesList");
    EXPECT_TRUE(chart[4].ReadOnly);
    EXPECT_EQ(chart.last().Name, "OnResize");

    // The palette class's own members follow its base's, in the declared order.
    const QByteArrayList listView = Names(R().Published("CListView"));
    // Inherited members come first, so the last six entries are the ones CListView adds itself.
    EXPECT_EQ(listView.mid(listView.size() - 6),
              (QByteArrayList{"ControlClass", "Query", "ReadOnly", "MultiSelect", "ColumnClick", "Static"}));
    const QByteArrayList report = Names(R().Published("CFReport"));
    // The same for the last seven entries, which are events as well as properties.
    EXPECT_EQ(report.mid(report.size() - 7), (QByteArrayList{"ControlClass", "Static", "OnGetValue", "OnBeginBand",
                                                             "OnEndBand", "OnBeforePrint", "OnObjectClick"}));

    struct Case
    {
        const char *cls, *property;
        TFormTypeKind kind;
    };
    // One row for each kind, and two for enumerations: ReadOnly is there to show that a Boolean
    // counts as an enumeration with two members, not as a kind of its own.
    const Case kinds[] = {
        {"CEdit", "MaxLength", TFormTypeKind::tkInteger},  {"CEdit", "PasswordChar", TFormTypeKind::tkChar},
        {"CEdit", "Align", TFormTypeKind::tkEnumeration},   {"CEdit", "Anchors", TFormTypeKind::tkSet},
        {"CEdit", "Text", TFormTypeKind::tkString},         {"CEdit", "Font", TFormTypeKind::tkClass},
        {"CEdit", "OnKeyDown", TFormTypeKind::tkMethod},    {"CNumberEdit", "Value", TFormTypeKind::tkFloat},
        {"CListView", "Columns", TFormTypeKind::tkClass},   {"CEdit", "ReadOnly", TFormTypeKind::tkEnumeration},
    };
    for (const Case &c : kinds) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.property);
        const auto p = R().FindProperty(c.cls, c.property);
        // FindProperty gives an empty result for an unknown name, so this has to stop the test
        // before the result is used.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Kind, c.kind);
    }
    // For a collection the property also names the class of its items, which the type of the
    // property alone does not tell.
    EXPECT_EQ(R().FindProperty("CListView", "Columns")->ItemClass, "TListColumn");
    EXPECT_EQ(R().Type("TAlign")->Members.size(), 7);
    EXPECT_EQ(R().Type("TFontStyles")->ElementType, "TFontStyle");

    struct Event
    {
        const char *type, *parameters;
    };
    // Each signature is written as Name:Type with blanks between parameters and the modifier, if
    // there is one, in front. The order counts, since a handler takes its arguments by position.
    const Event events[] = {
        {"TNotifyEvent", "Sender:TObject"},
        {"TKeyEvent", "Sender:TObject var Key:Word Shift:TShiftState"},
        {"TPicklistEvent", "Sender:TObject ACol:Integer ARow:Integer PickList:String"},
        {"TDetailEvent", "const ParName:String var ParValue:Variant var Empty:Boolean"},
        {"TBeginBandEvent", "Band:Integer"},
        {"TEndBandEvent", "Band:Integer"},
        {"TEnterRectEvent", "Memo:String View:Integer"},
        {"TObjectClickEvent", "View:Integer"},
    };
    for (const Event &e : events) {
        const TFormTypeInfo *t = R().Type(e.type);
        ASSERT_NE(t, nullptr) << e.type;
        QByteArrayList words;
        // Rebuilds the notation of the table. A blank follows the modifier only where there is
        // one, so Sender gives "Sender:TObject" and Key gives "var Key:Word".
        for (const TFormParameter &p : t->Parameters)
            words.append((p.Modifier.isEmpty() ? QByteArray() : p.Modifier + ' ') + p.Name + ':' + p.TypeName);
        EXPECT_EQ(words.join(' ').toStdString(), e.parameters);
    }
}

TEST(FormClassRegistry, StoredRulesDecideWhatTheFormTextCarries)
{
    // Sets the same values on a palette class and on its library counterpart, to show that the
    // rule for storing belongs to the class. TabOrder -1 is written for CButton but not for
    // TButton, and Align alLeft for CSplitter but not for TSplitter.
    TFormObject form = R().Create("TDesignForm", "DesignForm");
    TFormObject button = R().Create("CButton", "Button1");
    R().SetValue(button, "TabOrder", TFormValue::Integer(-1));
    TFormObject plain = R().Create("TButton", "Button2");
    R().SetValue(plain, "TabOrder", TFormValue::Integer(-1));
    TFormObject splitter = R().Create("CSplitter", "Splitter1");
    R().SetValue(splitter, "Align", TFormValue::Ident("alLeft"));
    TFormObject plainSplitter = R().Create("TSplitter", "Splitter2");
    R().SetValue(plainSplitter, "Align", TFormValue::Ident("alLeft"));
    R().SetValue(form, "ParentFont", TFormValue::Boolean(false));
    // The children are copied into the form, so their values must be set before this line; later
    // changes to button or splitter would not reach it.
    form.Children = {button, plain, splitter, plainSplitter};

    const QByteArray text = TFormText::Write(form);
    // Left = 0 is written although nothing set it, while ParentFont, set to False, is missing.
    EXPECT_EQ(text.toStdString(), "object DesignForm: TDesignForm\r\n"
                                  "  Left = 0\r\n"
                                  "  object Button1: CButton\r\n"
                                  "    TabOrder = -1\r\n"
                                  "  end\r\n"
                                  "  object Button2: TButton\r\n"
                                  "  end\r\n"
                                  "  object Splitter1: CSplitter\r\n"
                                  "    Align = alLeft\r\n"
                                  "  end\r\n"
                                  "  object Splitter2: TSplitter\r\n"
                                  "  end\r\n"
                                  "end\r\n");
    // The same property set to True is written, so it is the value that decides and not whether it
    // was ever set.
    R().SetValue(form, "ParentFont", TFormValue::Boolean(true));
    EXPECT_TRUE(TFormText::Write(form).contains("  ParentFont = True\r\n"));
}

TEST(FormClassRegistry, ANewListViewReadsItsFlagsAsFalse)
{
    const TFormObject listView = R().Create("CListView", "ListView1");
    for (const char *flag : {"ReadOnly", "MultiSelect", "ColumnClick"}) {
        // Value falls back to the class's default when the object holds nothing, whereas Property
        // looks only at what the object holds and gives null here.
        EXPECT_EQ(R().Value(listView, flag).Type, TFormValueType::fvFalse) << flag;
        EXPECT_EQ(listView.Property(flag), nullptr) << flag;
    }
    // The base list view's own column click is on.
    EXPECT_EQ(R().Value(R().Create("TListView", "L"), "ColumnClick").Type, TFormValueType::fvTrue);
}

TEST(FormClassRegistry, QueryTextsPieSeriesAndUnknownPropertiesSurviveAWriteAndARead)
{
    TFormObject form = R().Create("TDesignForm", "DesignForm");
    TFormObject combo = R().Create("CComboBox", "ComboBox1");
    // The dotted name reaches into the Query member. It is stored as one property under its full
    // name, which is how it is looked up again below.
    R().SetValue(combo, "Query.QueryClass", TFormValue::String("Demo.Person"));
    R().SetValue(combo, "Query.QueryName", TFormValue::String("ByName"));
    TFormObject edit = R().Create("CEdit", "Edit1");
    // CEdit publishes no FancyBorder; the value is kept as given and not refused.
    R().SetValue(edit, "FancyBorder", TFormValue::Integer(3));
    TFormObject chart = R().Create("CChart", "Chart1");
    TFormObject series = R().Create("TPieSeries", "Series1");
    // The series refers to its chart by name, as an identifier, and is also a child of that chart.
    R().SetValue(series, "ParentChart", TFormValue::Ident("Chart1"));
    chart.Children.append(series);
    form.Children = {combo, edit, chart};

    const QByteArray text = TFormText::Write(form);
    // The empty array stands for the text route, so both formats pass through the same checks.
    for (const QByteArray &binary : {QByteArray(), TBinaryForm::Write(form)}) {
        const TFormObject back = binary.isEmpty() ? TFormText::Read(text) : TBinaryForm::Read(binary);
        EXPECT_EQ(back, form);
        EXPECT_EQ(back.Find("ComboBox1")->Property("Query.QueryClass")->Value.StringBytes(), "Demo.Person");
        EXPECT_EQ(back.Find("Series1")->ClassName, "TPieSeries");
        EXPECT_EQ(back.Find("Chart1")->Children.size(), 1);
        EXPECT_NO_THROW(R().CheckClasses(back));
    }
    // A property CEdit does not publish is kept as it stood in the text.
    const QByteArray withUnknown = "object Form1: TForm1\r\n"
                                   "  object Edit1: CEdit\r\n"
                                   "    FancyBorder = 3\r\n"
                                   "    Text = 'x'\r\n"
                                   "  end\r\n"
                                   "end\r\n";
    EXPECT_FALSE(R().FindProperty("CEdit", "FancyBorder"));
    EXPECT_EQ(TFormText::Write(TFormText::Read(withUnknown)), withUnknown);
    // The way through binary needs no registry either, because each value there carries its own
    // type tag.
    EXPECT_EQ(TFormText::Write(TBinaryForm::Read(TBinaryForm::Write(TFormText::Read(withUnknown)))), withUnknown);
}

TEST(FormClassRegistry, BrokenTablesAreRefused)
{
    // In order: an unknown type, a missing colon, an unknown word after the type, a member before
    // any class, a use of a name that was never defined, and a line of no known sort.
    const char *tables[] = {
        "class A\n  X: TNoSuchType\n",
        "class A\n  X Integer\n",
        "class A\n  X: Integer sometimes\n",
        "  X: Integer\n",
        "class A\n  use Missing\n",
        "whatever\n",
    };
    for (const char *table : tables) {
        // A fresh registry for each table, so that what one table left behind before it failed
        // cannot affect the next.
        TFormClassRegistry r;
        EXPECT_THROW(r.LoadTable(table), EFormError) << table;
    }
    TFormClassRegistry r;
    // B inherits X, so X is listed ahead of its own Y, and an object of class B takes the default
    // b that was declared in A.
    r.LoadTable("enum TE a b\nclass A\n  X: TE default b\nclass B : A\n  Y: Integer\n");
    EXPECT_EQ(Names(r.Published("B")), (QByteArrayList{"X", "Y"}));
    EXPECT_EQ(r.Value(r.Create("B", "b1"), "X").Text, "b");
}

} // namespace

// Stands outside the unnamed namespace, but R() and TFormPropertyInfo can still be used here
// because it is the same translation unit.
TEST(FormClassRegistry, DataLayerClassesPublishTheirMembersInOrder)
{
    // Joins the published names with blanks and leaves out Name and Tag, so that the expected
    // strings show only what sets each class apart.
    const auto names = [](const QByteArray &cls) {
        QByteArrayList list;
        for (const TFormPropertyInfo &p : R().Published(cls))
            if (p.Name != "Name" && p.Name != "Tag")
                list << p.Name;
        return list.join(' ').toStdString();
    };
    EXPECT_EQ(names("TFFieldDef"), "Size FieldName FieldType");
    EXPECT_EQ(names("CClientDataSet"),
              "LogicalName MasterSource MasterFields FieldDefs OnOpen OnClose ControlClass Static");
    EXPECT_EQ(names("TRDataSet"), "LogicalName MasterSource MasterFields FieldDefs OnCheckEOF OnFirst OnNext "
                                  "OnPrior OnOpen OnClose OnGetBookmark OnGotoBookmark OnCompareBookmark "
                                  "OnFreeBookmark OnEdit OnPost OnAppend OnCancel OnDelete");

    // A new check box stores its value lists only once they differ from the initial ones.
    TFormObject box = R().Create("CDBCheckBox", "DBCheckBox1");
    // The initial value can be read although it is not written: the text stays free of it until it
    // is replaced by "Y".
    EXPECT_EQ(R().Value(box, "ValueChecked").StringBytes(), "True;Yes;On;1");
    EXPECT_FALSE(TFormText::Write(box).contains("ValueChecked"));
    R().SetValue(box, "ValueChecked", TFormValue::String("Y"));
    EXPECT_TRUE(TFormText::Write(box).contains("ValueChecked = 'Y'"));
    // An empty name is allowed for an object that is not a control, and the default field type can
    // be read from it all the same.
    const TFormObject def = R().Create("TFFieldDef", "");
    EXPECT_EQ(R().Value(def, "FieldType").Text, "ftString");
}
