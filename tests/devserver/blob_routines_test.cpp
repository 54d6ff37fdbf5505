// The listener's blob labels over ^BLOB.
#include "lang_fixture.h"

using namespace devserver;

namespace {
// The layout from an empty ^BLOB: the seed's demo pictures are taken out first.
class BlobRoutines : public langtest::LangFixture
{
protected:
    void SetUp() override
    {
        langtest::LangFixture::SetUp();
        // Must follow the base SetUp, which puts the seed's pictures in; with the global gone, ids
        // start again at 1.
        exec("k ^BLOB");
    }
};
}

TEST_F(BlobRoutines, CreateAddClearDeleteKeepTheLayout)
{
    // After the C++ escapes and ObjectScript's doubled quotes, the name is Pics."1", so quotes
    // inside a name are covered too.
    const QByteArray id = eval("$$CreateBLOB(\"Pics.\"\"1\"\"\")");
    ASSERT_EQ(id, QByteArray("1"));
    EXPECT_EQ(eval("$$CreateBLOB(\"\")"), QByteArray("2"));
    EXPECT_EQ(eval("$o(^BLOB(\"Pics.\"\"1\"\"\",\"\"))"), id);

    exec("d AddBLOBBlock(1,\"ab\"),AddBLOBBlock(1,\"c\"_$c(0,10)_\"d\")");
    EXPECT_EQ(eval("$p(^BLOB(1),\"~\",2)"), QByteArray("2"));
    // The explicit length 6 keeps the zero byte, which would otherwise end the literal after
    // "abc".
    EXPECT_EQ(eval("^BLOB(1,1)_^BLOB(1,2)"), QByteArray("abc\0\nd", 6));
    EXPECT_EQ(eval("$$ReadBLOBCompression(1)"), QByteArray("0"));

    exec("d ClearBLOB(1,1)");
    // Clearing sets the block count to 0 and removes the blocks, but the blob's own node stays;
    // the second argument comes back as its compression.
    EXPECT_EQ(eval("$p(^BLOB(1),\"~\",2)_\"/\"_$d(^BLOB(1,1))"), QByteArray("0/0"));
    EXPECT_EQ(eval("$$ReadBLOBCompression(1)"), QByteArray("1"));

    exec("d DeleteBLOB(1)");
    EXPECT_EQ(eval("$d(^BLOB(1))"), QByteArray("0"));
    EXPECT_EQ(eval("$o(^BLOB(\"Pics.\"\"1\"\"\",\"\"))"), QByteArray()) << "the name index goes with the blob";
}

TEST_F(BlobRoutines, BadIdsAndMissingBlobsRaise)
{
    struct Case
    {
        const char *code;
        const char *error;
    };
    // 7 is a valid id with no blob behind it, while 0, "abc" and -3 can't be ids at all, hence the
    // two errors.
    const QList<Case> cases = {
        {"d ClearBLOB(7,0)", "<UNDEFINED>"},     {"d AddBLOBBlock(7,\"x\")", "<UNDEFINED>"},
        {"d ClearBLOB(0,0)", "<ILLEGAL VALUE>"}, {"d AddBLOBBlock(\"abc\",\"x\")", "<ILLEGAL VALUE>"},
        {"d DeleteBLOB(-3)", "<ILLEGAL VALUE>"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(errorOf([&] { exec(c.code); }).startsWith(c.error)) << c.code;
    EXPECT_EQ(eval("$d(^BLOB)"), QByteArray("0")) << "nothing was made";
}

TEST_F(BlobRoutines, ANumericNameIsNotIndexedAmongTheIds)
{
    const QByteArray first = eval("$$CreateBLOB(\"x\")");
    exec("d AddBLOBBlock(" + first + ",\"block\")");
    // The new blob's name equals the first one's id: with ids 1 and 2, an index entry at
    // ^BLOB(name,id) would land on ^BLOB(1,2), the place of blob 1's second block.
    eval("$$CreateBLOB(" + first + ")");
    EXPECT_EQ(eval("$d(^BLOB(" + first + ",2))"), QByteArray("0"))
        << "blob " << first.constData() << " keeps its blocks";
    EXPECT_EQ(eval("$p(^BLOB(" + first + "),\"~\",2)"), QByteArray("1"));
}
