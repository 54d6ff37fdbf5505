// The data layer read from a design's form text, as the inspector asks it: which rows are shown
// only, which offer field names, which open the MasterFields editor, and the names new field
// definitions take.
#include "formdesign/components/designeditors.h"
#include "formdesign/components/fdataset.h"

#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"

#include <gtest/gtest.h>

namespace {

// Orders has three definitions (the second unnamed, listed as it is); Source1 is on it, Source2 on an edit by mistake,
// Source3 on nothing; Details takes Source1 as its master, Loop takes a source on itself.
const QByteArray Design = "object DesignForm: TDesignForm\r\n"
                          "  Left = 0\r\n"
                          "  object Orders: CDataSet\r\n"
                          "    FieldDefs = <\r\n"
                          "      item\r\n        FieldName = 'Id'\r\n      end\r\n"
                          "      item\r\n        Size = 8\r\n      end\r\n"
                          "      item\r\n        FieldName = 'Total'\r\n      end>\r\n"
                          "  end\r\n"
                          "  object Source1: CDataSource\r\n    DataSet = Orders\r\n  end\r\n"
                          "  object Source2: CDataSource\r\n    DataSet = Edit1\r\n  end\r\n"
                          "  object Source3: CDataSource\r\n  end\r\n"
                          "  object Edit1: CDBEdit\r\n    DataSource = Source1\r\n  end\r\n"
                          "  object Edit2: CDBEdit\r\n    DataSource = Source2\r\n  end\r\n"
                          "  object Edit3: CDBEdit\r\n    DataSource = Source3\r\n  end\r\n"
                          "  object Edit4: CDBEdit\r\n    DataSource = Edit1\r\n  end\r\n"
                          "  object Label1: CDBLabel\r\n    DataSource = Source1\r\n  end\r\n"
                          "  object Plain1: CEdit\r\n  end\r\n"
                          "  object Details: CClientDataSet\r\n    MasterSource = Source1\r\n"
                          "    MasterFields = 'Total'\r\n  end\r\n"
                          "  object Loop: CDataSet\r\n    MasterSource = LoopSource\r\n  end\r\n"
                          "  object LoopSource: CDataSource\r\n    DataSet = Loop\r\n  end\r\n"
                          "  object FReport1: CFReport\r\n  end\r\n"
                          "  object Composite1: CCompositeReport\r\n    Data = 'Sales'\r\n  end\r\n"
                          "end\r\n";

TEST(DesignRows, WhatTheInspectorOffersForEachRow)
{
    // Parsed afresh in each test that uses it and kept in a local, because the components found
    // below point into it.
    const TFormObject form = TFormText::Read(Design);
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    const struct
    {
        // The component is looked up by name and passed along with the path, since a path alone
        // does not settle the row: Data opens a dialog on the two reports but is a plain row on
        // Orders.
        const char *component, *path;
        TDesignRow::TKind kind;
        // Found by following names through the form text: Edit1 names Source1, Source1 names
        // Orders, and its definitions give "Id", "" and "Total" in their order. Where that chain
        // breaks, as at Edit2 or Edit3, the kind stays Suggestions and the list is empty.
        QStringList choices;
        // What the row shows in place of a stored value. LogicalName shows the component's name,
        // and Details shows "(MasterFields)" although its form text holds 'Total'. An empty text
        // means nothing is put in its place.
        QString text;
    } cases[] = {
        {"Edit1", "DataField", TDesignRow::Suggestions, {"Id", "", "Total"}, {}},
        {"Label1", "DataField", TDesignRow::Suggestions, {"Id", "", "Total"}, {}},
        {"Edit2", "DataField", TDesignRow::Suggestions, {}, {}}, // its source names no data set
        {"Edit3", "DataField", TDesignRow::Suggestions, {}, {}},
        {"Edit4", "DataField", TDesignRow::Suggestions, {}, {}}, // no data source at all
        {"Plain1", "Text", TDesignRow::Plain, {}, {}},
        {"Edit1", "Text", TDesignRow::Plain, {}, {}},
        {"Orders", "LogicalName", TDesignRow::ShownOnly, {}, "Orders"},
        {"Details", "LogicalName", TDesignRow::ShownOnly, {}, "Details"},
        {"Orders", "MasterFields", TDesignRow::Dialog, {}, "(MasterFields)"},
        {"Details", "MasterFields", TDesignRow::Dialog, {}, "(MasterFields)"},
        {"Source1", "DataSet", TDesignRow::Plain, {}, {}},
        {"FReport1", "Data", TDesignRow::Dialog, {}, "(None)"},
        {"Composite1", "Data", TDesignRow::Dialog, {}, {}}, // shows its own value
        {"Orders", "Data", TDesignRow::Plain, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.component) + "." + c.path);
        const TFormObject *component = form.Find(c.component);
        // Ends the test on a name that is not in the form, before the pointer is used below.
        ASSERT_NE(component, nullptr);
        const TDesignRow row = DesignRow(form, *component, c.path, registry);
        EXPECT_EQ(row.Kind, c.kind);
        EXPECT_EQ(row.Choices, c.choices);
        EXPECT_EQ(row.Text, c.text);
    }
}

TEST(DesignRows, DataSetsAndTheirMastersAsLiveObjects)
{
    const TFormObject form = TFormText::Read(Design);
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    // The result holds the live objects, so it stays in a local for as long as DataSet or its
    // master source is used.
    const TDesignDataSet details = DesignDataSet(form, *form.Find("Details"), registry);
    ASSERT_NE(details.DataSet, nullptr);
    EXPECT_EQ(details.DataSet->MasterFields, "Total");
    ASSERT_NE(details.DataSet->MasterSource(), nullptr);
    ASSERT_NE(details.DataSet->MasterSource()->DataSet(), nullptr);
    // Details names Source1 and Source1 names Orders, so both were built along with the data set
    // asked for. The form text sets no LogicalName; it comes from the component's name.
    EXPECT_EQ(details.DataSet->MasterSource()->DataSet()->LogicalName(), "Orders");
    // One entry for each definition of the master, in order: "Id" and the unnamed one are not in
    // MasterFields, "Total" is.
    EXPECT_EQ(MasterFieldsChoice(*details.DataSet).Checked, (QList<bool>{false, false, true}));
    // A master source on the data set itself is read as a copy: no circle among live objects.
    const TDesignDataSet loop = DesignDataSet(form, *form.Find("Loop"), registry);
    ASSERT_NE(loop.DataSet, nullptr);
    // With a single object for both, giving the master source would be refused by an exception,
    // because a data set may not be its own master. The copy is what lets such a design be read at
    // all.
    EXPECT_NE(loop.Master.get(), loop.DataSet.get());
    // A component that is no data set gives an empty result instead of an exception, so callers
    // have to test DataSet before using it.
    EXPECT_EQ(DesignDataSet(form, *form.Find("Edit1"), registry).DataSet, nullptr);
}

TEST(DesignRows, NewFieldDefinitionsFollowTheLargestNumber)
{
    // Builds the neighbours a new item is named against. They carry nothing but a FieldName, which
    // is what the numbering reads.
    const auto named = [](const QList<QByteArray> &names) {
        QList<TFormCollectionItem> items;
        for (const QByteArray &n : names) {
            TFormCollectionItem item;
            item.Properties.append({"FieldName", TFormValue::String(n), {}});
            items << item;
        }
        return items;
    };
    TFormCollectionItem item;
    // Must give the same name as FieldDefs().Add() on live objects: 7 is the largest number,
    // FieldX has none, so the next is Field8. If the two rules drift apart, a definition is named
    // differently in the inspector and in a live set.
    InitCollectionItem("TFFieldDef", named({"Field1", "Field7", "FieldX"}), item);
    // Stops the test before the index below could reach into an empty list.
    ASSERT_EQ(item.Properties.size(), 1);
    EXPECT_EQ(item.Properties[0].Value.StringBytes(), "Field8");
    // The item still holds Field8 from the call above. With no neighbours the numbering starts at
    // 1, and the old name must be overwritten, because a second FieldName would leave the item
    // with two.
    InitCollectionItem("TFFieldDef", {}, item);
    EXPECT_EQ(item.Properties.size(), 1) << "the name is replaced, not added";
    EXPECT_EQ(item.Properties[0].Value.StringBytes(), "Field1");
    TFormCollectionItem column;
    // Default names belong to field definitions. An item of another collection class is left
    // untouched, even though its neighbour has a FieldName.
    InitCollectionItem("TGridColumn", named({"Field1"}), column);
    EXPECT_TRUE(column.Properties.isEmpty());
}

} // namespace

TEST(DesignRows, DefinitionsKeepTheirTypesAndSizes)
{
    // Size stands before FieldType in the text, so a type applied later must leave the 8 as it is.
    // The second item names neither and shows the default type.
    const TFormObject form = TFormText::Read("object DesignForm: TDesignForm\r\n"
                                             "  object Items: CClientDataSet\r\n    FieldDefs = <\r\n"
                                             "      item\r\n        Size = 8\r\n        FieldName = 'Photo'\r\n"
                                             "        FieldType = ftGraphic\r\n      end\r\n"
                                             "      item\r\n        FieldName = 'Name'\r\n      end>\r\n"
                                             "  end\r\nend\r\n");
    const TDesignDataSet items = DesignDataSet(form, *form.Find("Items"), TFormClassRegistry::Instance());
    ASSERT_NE(items.DataSet, nullptr);
    // The definitions are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(items.DataSet->FieldDefs().Count(), 2);
    EXPECT_EQ(items.DataSet->FieldDefs().Items(0)->FieldType, ftGraphic);
    EXPECT_EQ(items.DataSet->FieldDefs().Items(0)->Size, 8);
    EXPECT_EQ(items.DataSet->FieldDefs().Items(1)->FieldType, ftString);
}
