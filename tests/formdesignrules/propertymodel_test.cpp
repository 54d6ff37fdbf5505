// The object inspector's rows and typed values over a design held as data.
#include "formdesign/propertymodel.h"
#include "formdesign/propertyvalues.h"

#include "support/designtesthost.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {


// Reads column 0 of the rows without a parent, so nested rows such as Font.Style are left out. The
// names come back in the model's own order, which the sorting check relies on.
QStringList TopNames(const TPropertyModel &model)
{
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.index(r, 0).data().toString();
    return names;
}

// The lookup result is dereferenced unchecked, so the class and the property must both be
// registered. A misspelt name crashes the test instead of failing it.
TFormPropertyInfo Info(const char *cls, const char *name)
{
    return *TFormClassRegistry::Instance().FindProperty(cls, name);
}

} // namespace

TEST(PropertyModel, TabsSplitEventsFromOtherPropertiesAndClassPropertiesNest)
{
    DesignTestHost host(SmallDesign);
    TPropertyModel model(host);
    EXPECT_EQ(model.rowCount(), 0) << "nothing selected";
    // The selection is made on the host after the model is built, and the rows follow without any
    // call on the model.
    host.Select({"Edit1"});
    const QStringList props = TopNames(model);
    for (const char *name : {"Color", "Font", "Left", "Name", "ControlClass", "Static", "Anchors"})
        EXPECT_TRUE(props.contains(name)) << name;
    EXPECT_FALSE(props.contains("OnChange"));
    // The expected order is the same names sorted again without regard to case, so the check needs
    // no fixed list of properties.
    QStringList sorted = props;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(props, sorted);

    // Font's own properties below it, Style's members below that as check rows.
    const QModelIndex style = model.IndexOfPath("Font.Style", 1);
    // Stops the test here, because the checks below use this index as a starting point for its
    // children.
    ASSERT_TRUE(style.isValid());
    EXPECT_EQ(style.data().toString(), "[fsBold]");
    // Child rows hang off the name column, while the index asked for above is in the value column,
    // hence the step to column 0.
    EXPECT_EQ(model.rowCount(style.siblingAtColumn(0)), 4);
    // The check box belongs to the member's value cell in column 1, and the member's name stands
    // in column 0 of the same row.
    const QModelIndex bold = model.index(0, 1, style.siblingAtColumn(0));
    EXPECT_EQ(bold.siblingAtColumn(0).data().toString(), "fsBold");
    EXPECT_EQ(bold.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.flags(bold) & Qt::ItemIsUserCheckable);

    model.SetEventsShown(true);
    const QStringList events = TopNames(model);
    // Without this check an empty event list would pass the loop below unnoticed.
    EXPECT_FALSE(events.isEmpty());
    for (const QString &e : events)
        EXPECT_TRUE(e.startsWith("On")) << e.toStdString();
    EXPECT_TRUE(events.contains("OnChange"));
    EXPECT_EQ(model.index(0, 1).data(TPropertyModel::EditorRole).toInt(), TPropertyModel::edEvent);

    // The combo box's Query is edited in place.
    host.Select({"ComboBox1"});
    // Query is not an event, so the model goes back to the other properties before the row is
    // looked up.
    model.SetEventsShown(false);
    const QModelIndex queryClass = model.IndexOfPath("Query.QueryClass", 1);
    ASSERT_TRUE(queryClass.isValid());
    EXPECT_TRUE(model.setData(queryClass, "Demo.Person"));
    // The nested value is stored on the combo box itself under its dotted path, not on a separate
    // Query component.
    ASSERT_NE(host.Component("ComboBox1")->Property("Query.QueryClass"), nullptr);
    EXPECT_EQ(host.Component("ComboBox1")->Property("Query.QueryClass")->Value.StringBytes(), "Demo.Person");
}

// Values a control has without storing them read as it has them, not as zero.
TEST(PropertyModel, UnstoredValuesReadAsTheControlHasThem)
{
    // The controls store nothing but Left, so the control values expected below cannot come from
    // the text. The form stores only its client size, and its Width and Height have to read as 400
    // and 300.
    DesignTestHost host("object DesignForm: TDesignForm\r\n  ClientHeight = 300\r\n  ClientWidth = 400\r\n"
                        "  object Edit1: CEdit\r\n    Left = 8\r\n  end\r\n"
                        "  object Panel1: CPanel\r\n    Left = 8\r\n  end\r\n"
                        "  object Label1: CLabel\r\n    Left = 8\r\n  end\r\nend\r\n");
    TPropertyModel model(host);
    // The same property can read differently by class: Color is clWindow on an edit but clBtnFace
    // on a panel or a label.
    const struct
    {
        const char *component, *property, *text;
    } cases[] = {
        {"Edit1", "TabStop", "True"},          {"Edit1", "Color", "clWindow"},
        {"Panel1", "Color", "clBtnFace"},      {"Label1", "Color", "clBtnFace"},
        {"DesignForm", "PixelsPerInch", "96"}, {"DesignForm", "TextHeight", "13"},
        {"DesignForm", "Width", "400"},        {"DesignForm", "Height", "300"},
    };
    for (const auto &c : cases) {
        // Names the component and property in a failure, which the compared texts alone would not
        // show.
        SCOPED_TRACE(std::string(c.component) + "." + c.property);
        host.Select({c.component});
        EXPECT_EQ(model.ValueText(c.property), QString::fromLatin1(c.text));
    }
    // A form drawn at its stored size without a client size, or at the size it was given.
    for (const auto &[text, width] : {std::pair{QByteArray("  Width = 250\r\n  Height = 120\r\n"), "250"},
                                      std::pair{QByteArray("  Left = 0\r\n"), "400"}}) {
        // Neither text stores a client size. The first gives back its stored Width of 250, and the
        // second stores no size at all and must still read 400 instead of zero.
        DesignTestHost sized("object DesignForm: TDesignForm\r\n" + text + "end\r\n");
        TPropertyModel sizedModel(sized);
        sized.Select({"DesignForm"});
        EXPECT_EQ(sizedModel.ValueText("Width"), QString::fromLatin1(width));
    }
}

TEST(PropertyModel, EditorsOfEachKindAndTheirChoices)
{
    DesignTestHost host(SmallDesign);
    TPropertyModel model(host);
    host.Select({"Edit1"});
    // Color is typed as text even though it has named values. PopupMenu is a choice because it
    // refers to another component, and Font has no editor of its own since its values are edited
    // in the rows below it.
    const struct
    {
        const char *path;
        TPropertyModel::TEditor editor;
    } editors[] = {{"Left", TPropertyModel::edText},        {"Color", TPropertyModel::edText},
                   {"BorderStyle", TPropertyModel::edChoice}, {"PopupMenu", TPropertyModel::edChoice},
                   {"Font", TPropertyModel::edNone},          {"Static", TPropertyModel::edChoice}};
    for (const auto &e : editors)
        EXPECT_EQ(model.IndexOfPath(e.path, 1).data(TPropertyModel::EditorRole).toInt(), e.editor) << e.path;
    EXPECT_EQ(model.IndexOfPath("Static", 1).data(TPropertyModel::ChoicesRole).toStringList(),
              QStringList({"False", "True"}));
    // The empty first entry lets the reference be cleared. Edit1, Edit2 and ComboBox1 are in the
    // same design but are not offered, so the choices are limited to components that fit the
    // property.
    EXPECT_EQ(model.IndexOfPath("PopupMenu", 1).data(TPropertyModel::ChoicesRole).toStringList(),
              QStringList({"", "PopupMenu1"}));
    EXPECT_EQ(model.IndexOfPath("Cursor", 1).data().toString(), "crDefault") << "a default is shown";
    EXPECT_EQ(model.IndexOfPath("Anchors", 1).data().toString(), "[akLeft,akTop]");

    host.Select({"ComboBox1"});
    EXPECT_EQ(model.IndexOfPath("Items", 1).data(TPropertyModel::EditorRole).toInt(), TPropertyModel::edStrings);
}

TEST(PropertyModel, TypedValuesAreCheckedBeforeTheyReachTheDesign)
{
    DesignTestHost host(SmallDesign);
    TPropertyModel model(host);
    QStringList errors;
    model.OnError = [&](const QString &m) { errors << m; };
    host.Select({"Edit1"});
    // The cases run in order on one design, so a refused value must leave what the last accepted
    // one stored. Left takes 120, then 12x and a number too large for 32 bits both leave 120. Keep
    // the cases for one property together and in this order.
    const struct
    {
        const char *path, *typed;
        bool taken;
        const char *stored; // the value's text afterwards
    } cases[] = {
        {"Left", "120", true, "120"},
        {"Left", "12x", false, "120"},
        {"Left", "99999999999", false, "120"},
        {"Color", "clRed", true, "clRed"},
        {"Color", "cl Red", false, "clRed"},
        {"Color", "$$$x", false, "clRed"},
        {"BorderStyle", "bsNone", true, "bsNone"},
        {"BorderStyle", "bsBogus", false, "bsNone"},
        {"Static", "True", true, "True"},
        {"Text", "It's \"quoted\"", true, "It's \"quoted\""},
        {"Anchors", "[akTop, akLeft]", true, "[akLeft,akTop]"},
        {"Anchors", "[akLeft, ak\"]", false, "[akLeft,akTop]"},
        {"PopupMenu", "PopupMenu1", true, "PopupMenu1"},
        {"PopupMenu", "Edit2", false, "PopupMenu1"},
        {"PasswordChar", "*", true, "*"},
        {"PasswordChar", "**", false, "*"},
        {"ControlClass", "Demo.FancyEdit", true, "Demo.FancyEdit"},
        {"ControlClass", "Demo.Fancy\").%New(", false, "Demo.FancyEdit"},
        {"ControlClass", "", true, ""},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that the check below ties the message to this value: a refused
        // value reports an error and an accepted one reports none.
        errors.clear();
        EXPECT_EQ(model.setData(model.IndexOfPath(c.path, 1), QString::fromUtf8(c.typed)), c.taken) << c.path << ' ' << c.typed;
        EXPECT_EQ(errors.isEmpty(), c.taken) << c.path << ' ' << c.typed;
        // The text is read back through the model and may differ from what was typed: "[akTop,
        // akLeft]" comes back as "[akLeft,akTop]", without the space and with the members
        // reordered.
        EXPECT_EQ(model.IndexOfPath(c.path, 1).data().toString(), QString::fromUtf8(c.stored)) << c.path << ' ' << c.typed;
    }
    // Handler names keep the member-name grammar; a new name makes the handler.
    model.SetEventsShown(true);
    // Collects every request for a handler. It is in place before the refused names are tried, so
    // the single entry expected below also shows that none of them asked for one.
    QByteArrayList made;
    model.CreateHandler = [&](const QByteArray &name, const QByteArray &type) { made << name + ':' + type; };
    // An underscore is enough to refuse a handler name.
    EXPECT_FALSE(model.setData(model.IndexOfPath("OnChange", 1), "Edit1_Change"));
    EXPECT_FALSE(model.setData(model.IndexOfPath("OnChange", 1), "x\",1)"));
    EXPECT_FALSE(model.setData(model.IndexOfPath("OnChange", 1), "%Change")) << "the form text cannot hold it";
    EXPECT_TRUE(model.setData(model.IndexOfPath("OnChange", 1), "Edit1Change"));
    // The handler is asked for with the event's type as well as its name, so that it can be made
    // with fitting parameters.
    EXPECT_EQ(made, QByteArrayList{"Edit1Change:TNotifyEvent"});
    EXPECT_EQ(host.Component("Edit1")->Property("OnChange")->Value.Text, "Edit1Change");
    // The suggested name is the component's name followed by the event's name without its On:
    // Edit1 and OnChange give Edit1Change.
    EXPECT_EQ(model.DefaultHandlerName(model.IndexOfPath("OnChange")), "Edit1Change");
    EXPECT_TRUE(model.setData(model.IndexOfPath("OnChange", 1), ""));
    EXPECT_EQ(host.Component("Edit1")->Property("OnChange"), nullptr) << "an empty handler takes the event out";
}

TEST(PropertyModel, SetMembersNamesSelectionsOfSeveralAndReadOnlyDesigns)
{
    DesignTestHost host(SmallDesign);
    TPropertyModel model(host);
    host.Select({"Edit1"});
    // Without a column the index is in column 0, which is the one that can serve as parent for the
    // member rows.
    const QModelIndex style = model.IndexOfPath("Font.Style");
    // Ticking one member keeps the others: fsBold was set already, so the set becomes fsBold and
    // fsUnderline. Unticking row 0 afterwards takes out fsBold alone.
    EXPECT_TRUE(model.setData(model.index(2, 1, style), Qt::Checked, Qt::CheckStateRole)); // fsUnderline
    EXPECT_EQ(model.IndexOfPath("Font.Style", 1).data().toString(), "[fsBold,fsUnderline]");
    EXPECT_TRUE(model.setData(model.index(0, 1, style), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.IndexOfPath("Font.Style", 1).data().toString(), "[fsUnderline]");

    // Name renames through the host; the form's own name is not edited.
    EXPECT_TRUE(model.setData(model.IndexOfPath("Name", 1), "NameEdit"));
    EXPECT_NE(host.Component("NameEdit"), nullptr);
    // Nothing is selected again after the rename, so the selection has to follow the component to
    // its new name.
    EXPECT_EQ(model.IndexOfPath("Name", 1).data().toString(), "NameEdit");
    host.Select({"DesignForm"});
    EXPECT_FALSE(model.flags(model.IndexOfPath("Name", 1)) & Qt::ItemIsEditable);

    // Two edits: Name is gone, a value common to both shows, one that differs shows empty, and
    // a change goes to both.
    host.Select({"NameEdit", "Edit2"});
    // A name must be unique in the form, so it cannot be set for two components at once.
    EXPECT_FALSE(model.IndexOfPath("Name").isValid());
    EXPECT_EQ(model.IndexOfPath("Left", 1).data().toString(), "8");
    EXPECT_EQ(model.IndexOfPath("Top", 1).data().toString(), "");
    EXPECT_TRUE(model.setData(model.IndexOfPath("Top", 1), "16"));
    // Both components are checked, since a write that reached only one of them would still look
    // right there.
    EXPECT_EQ(host.Component("Edit2")->Property("Top")->Value.Int, 16);
    EXPECT_EQ(host.Component("NameEdit")->Property("Top")->Value.Int, 16);

    // An edit and a combo box share Left but not the edit's PasswordChar.
    host.Select({"Edit2", "ComboBox1"});
    EXPECT_TRUE(model.IndexOfPath("Left").isValid());
    EXPECT_FALSE(model.IndexOfPath("PasswordChar").isValid());

    // A button grid's ColCount follows its columns: it is shown, not edited.
    const QByteArray grid = host.InsertComponent("CButtonGrid", "DesignForm", {0, 0});
    host.Select({grid});
    ASSERT_TRUE(model.IndexOfPath("ColCount", 1).isValid());
    EXPECT_FALSE(model.flags(model.IndexOfPath("ColCount", 1)) & Qt::ItemIsEditable);
    // Flags only guide a view, and a direct call to setData does not pass through them, so the
    // model has to refuse the write itself. The check after it shows that nothing was stored
    // either.
    EXPECT_FALSE(model.setData(model.IndexOfPath("ColCount", 1), "9"));
    EXPECT_EQ(host.Component(grid)->Property("ColCount"), nullptr);
    // The grids and the locator show what they publish.
    for (const char *path : {"Columns", "ShowHeader", "Delimiter", "RowCount", "Query"})
        EXPECT_TRUE(model.IndexOfPath(path).isValid()) << path;
    const QByteArray dbGrid = host.InsertComponent("CDBGrid", "DesignForm", {0, 0});
    host.Select({dbGrid});
    for (const char *path : {"Columns", "DataSource", "ReadOnly"})
        EXPECT_TRUE(model.IndexOfPath(path).isValid()) << path;
    const QByteArray locator = host.InsertComponent("CLocator", "DesignForm", {0, 0});
    host.Select({locator});
    for (const char *path : {"Grid", "Edit", "ComboBox"})
        EXPECT_TRUE(model.IndexOfPath(path).isValid()) << path;
    host.Select({"Edit2", "ComboBox1"});

    host.SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.IndexOfPath("Left", 1)) & Qt::ItemIsEditable);
    // The edits above have already raised the count, so the refused write is measured against its
    // value at this point.
    const int changes = host.Changes;
    EXPECT_FALSE(model.setData(model.IndexOfPath("Left", 1), "1"));
    EXPECT_EQ(host.Changes, changes);
}

TEST(PropertyValues, ParsedValuesHaveTheFormsTypes)
{
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    // Spaces around a number are dropped, so " 7 " becomes the integer 7.
    EXPECT_EQ(ParseInspectorValue(Info("CEdit", "Left"), " 7 ", registry), TFormValue::Integer(7));
    // A boolean has no separate value field to compare here: true is a value type of its own.
    EXPECT_EQ(ParseInspectorValue(Info("CEdit", "Static"), "True", registry).Type, TFormValueType::fvTrue);
    EXPECT_EQ(ParseInspectorValue(Info("CEdit", "Text"), "a\tb", registry).StringBytes(), "a\tb");
    // An empty event name becomes a null value, not an empty string.
    EXPECT_EQ(ParseInspectorValue(Info("CEdit", "OnChange"), "", registry).Type, TFormValueType::fvNull);
    // An empty set survives the way from text to value and back, and still shows its brackets.
    EXPECT_EQ(InspectorText(ParseInspectorValue(Info("CEdit", "Anchors"), "[]", registry)), "[]");
    EXPECT_THROW(ParseInspectorValue(Info("CEdit", "Text"), QString(QChar(0x4E2D)), registry), ETolvanUserError)
        << "the code page cannot hold it";
}

TEST(PropertyModel, ReportComponentsOfferTheirEventsAndTheDesignersRestrictions)
{
    // The designer stores a single restriction, so exactly one of its member rows has to be
    // ticked.
    DesignTestHost host("object DesignForm: TDesignForm\r\n"
                        "  object FReport1: CFReport\r\n  end\r\n"
                        "  object Designer1: CFDesigner\r\n    DesignerRestrictions = [frdrDontEditObj]\r\n  end\r\n"
                        "end\r\n");
    TPropertyModel model(host);
    host.Select({"FReport1"});
    EXPECT_TRUE(model.IndexOfPath("Data", 1).isValid());
    model.SetEventsShown(true);
    for (const char *event : {"OnGetValue", "OnBeginBand", "OnEndBand", "OnBeforePrint", "OnObjectClick"})
        EXPECT_TRUE(TopNames(model).contains(event)) << event;

    model.SetEventsShown(false);
    host.Select({"Designer1"});
    // Taken in column 0 because it is used as the parent of the member rows below.
    const QModelIndex restrictions = model.IndexOfPath("DesignerRestrictions", 0);
    ASSERT_TRUE(restrictions.isValid());
    EXPECT_EQ(model.rowCount(restrictions), 15);
    // Row 0 is ticked because the stored set holds only frdrDontEditObj, the first member. Rows
    // count from 0, so row 14 is the last of the 15.
    EXPECT_EQ(model.index(0, 1, restrictions).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.index(14, 0, restrictions).data().toString(), "frdrDontChangeReportOptions");
}
