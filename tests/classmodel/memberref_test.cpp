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

TYPED_TEST(MemberRefOf, TheRecordKnowsItsKindAndReadsOnlyAsItsType)
{
    TypeParam record;
    record.Name = "Item";
    const TMemberRef ref = &record;
    EXPECT_TRUE(HasMember(ref));
    EXPECT_EQ(MemberKind(ref), MemberKindOf<TypeParam>());
    EXPECT_EQ(MemberAs<TypeParam>(ref), &record);
    EXPECT_EQ(MemberName(ref), "Item");
    SetMemberName(ref, "Renamed");
    EXPECT_EQ(record.Name, "Renamed");
    // Never read as another member type.
    if constexpr (std::is_same_v<TypeParam, TCacheProperty>)
        EXPECT_EQ(MemberAs<TCacheMethod>(ref), nullptr);
    else
        EXPECT_EQ(MemberAs<TCacheProperty>(ref), nullptr);

    // No record, and a null record of the type, hold nothing: no name, nothing renamed.
    for (const TMemberRef &none : {TMemberRef(), TMemberRef(static_cast<TypeParam *>(nullptr)),
                                   MemberRefTo(static_cast<TypeParam *>(nullptr))}) {
        EXPECT_FALSE(HasMember(none));
        EXPECT_TRUE(MemberName(none).isEmpty());
        SetMemberName(none, "Other");
    }
    EXPECT_TRUE(std::holds_alternative<std::monostate>(MemberRefTo(static_cast<TypeParam *>(nullptr))));
    EXPECT_EQ(MemberKind(TMemberRef()), ckAny);
    EXPECT_EQ(record.Name, "Renamed");
}

} // namespace
