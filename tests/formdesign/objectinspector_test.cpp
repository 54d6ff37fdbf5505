// The object inspector's rules for marking the designer modified and for editable properties.
#include "formdesign/objectinspector.h"

#include <gtest/gtest.h>

// Checks two static rules of the inspector through tables, without building any widget. In these
// rows Data leaves the designer unmarked only as a long string, while Caption marks it even then.
// Editing is refused for Items of type TTreeNodes or TListItems, but neither the name nor the type
// alone is enough.
TEST(ObjectInspector, ChangesMarkTheDesignerAndItemListsAreNotEdited)
{
    const struct
    {
        const char *name;
        bool longString;
        bool marks;
    } changes[] = {{"Data", true, false}, {"Data", false, true}, {"Caption", true, true}, {"Left", false, true}};
    for (const auto &c : changes)
        EXPECT_EQ(TObjectInspector::MarksModified(c.name, c.longString), c.marks) << c.name << c.longString;

    const struct
    {
        const char *name, *type;
        bool editable;
    } edits[] = {{"Items", "TTreeNodes", false},
                 {"Items", "TListItems", false},
                 {"Items", "TStrings", true},
                 {"Nodes", "TTreeNodes", true}};
    for (const auto &e : edits)
        EXPECT_EQ(TObjectInspector::MayEdit(e.name, e.type), e.editable) << e.name << ' ' << e.type;
}
