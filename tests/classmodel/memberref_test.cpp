// The typed member reference: a record is typed by its node kind once, and read by type after.
#include "classmodel/memberref.h"

#include <gtest/gtest.h>

namespace {

template <class T>
class MemberRefOf : public ::testing::Test
{
};
using RecordTypes = ::testing::Types<TCacheProperty, TCacheMethod, TCacheParameter, TCacheQuery, TCacheIndex,
                                     TCacheTrigger, TForeignKey, TCacheXData>;
TYPED_TEST_SUITE(MemberRefOf, RecordTypes);

TYPED_TEST(MemberRefOf, TheKindTypesTheRecordAndOnlyItsKind)
{
    TypeParam record;
    record.Name = "Item";
    const TClassNodeKind kind = MemberKindOf<TypeParam>();

    const TMemberRef ref = MemberRef(kind, &record);
    EXPECT_EQ(MemberAs<TypeParam>(ref), &record);
    EXPECT_EQ(MemberName(ref), "Item");
    SetMemberName(ref, "Renamed");
    EXPECT_EQ(record.Name, "Renamed");

    // A kind without records: nothing, and nothing is renamed.
    for (const int other : {int(ckClass), int(ckAny), int(ckPropertiesGroup), int(ckInheritedMethods),
                            int(ckXDatasGroup), 0, 99}) {
        SCOPED_TRACE(other);
        const TMemberRef none = MemberRef(other, &record);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(none));
        EXPECT_TRUE(MemberName(none).isEmpty());
        SetMemberName(none, "Other");
    }
    // Another member kind reads the record as that kind's type, never as this one.
    const int another = kind == ckProperty ? ckMethod : ckProperty;
    EXPECT_EQ(MemberAs<TypeParam>(MemberRef(another, &record)), nullptr);
    EXPECT_EQ(record.Name, "Renamed");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(MemberRef(kind, static_cast<void *>(nullptr))));
}

} // namespace
