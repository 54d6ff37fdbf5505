// A list query whose rows come from server code on the development server: open, navigate,
// locate, insert, post, edit, cancel, delete, master and detail.
#include "blob_devserver_fixture.h"
#include "connection/mcachedataset.h"

using namespace testsupport;

namespace {

// Sets up a list query over a small global of three people. The query is a member of the derived
// class, so it is destroyed before the connection it uses.
class DataSetServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function only, so it
        // has to be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The top node holds the highest id in use and each node below it a "name~age" row, so the
        // next $i gives 4.
        conn.ExecuteRaw("k ^KPeople s ^KPeople=3,^KPeople(1)=\"Ann~30\",^KPeople(2)=\"Bob~41\",^KPeople(3)=\"Carl~25\"");

        people.setObjectName("CLQ");
        people.SetCacheConnect(&conn);
        // The queries are bodies of server functions. They use F0, F1 and F2 as variables, which
        // the data set fills from the current row; F0 is the id, F1 the name, F2 the age.
        TMQueries &q = people.CacheQueries();
        // Each row is sent from ObjectScript as the function runs.
        q.SelectQuery = " s k=\"\" f  s k=$o(^KPeople(k)) q:k=\"\"  d Send^%ZKVTRN(k_\"~\"_^KPeople(k))\n q \"\"";
        // $i takes the next id and counts it in one step, so two jobs cannot get the same one. The
        // new node is stored at once, and the row sent back, such as "4~~", becomes the inserted
        // row.
        q.CreateQuery = " s id=$i(^KPeople),^KPeople(id)=\"~\" d Send^%ZKVTRN(id_\"~~\")\n q \"\"";
        q.UpdateQuery = " s ^KPeople(F0)=F1_\"~\"_F2\n q \"\"";
        q.DeleteQuery = " k ^KPeople(F0)\n q \"\"";
    }

    // Collects one field over all rows and leaves the cursor at the end, so callers have to
    // position the query again before they use the current row.
    QList<QByteArray> column(int field)
    {
        QList<QByteArray> out;
        for (people.First(); !people.Eof(); people.Next())
            out.append(people.Fields()[size_t(field)]->AsString());
        return out;
    }

    TMListQuery people;
};

} // namespace

TEST_F(DataSetServer, OpensNavigatesAndLocates)
{
    people.Open();
    EXPECT_EQ(people.RecordCount(), 3);
    EXPECT_EQ(column(1), (QList<QByteArray>{"Ann", "Bob", "Carl"}));
    // The cursor stands at the end after column(), yet Bob in the second row is found: the search
    // does not start from the current row.
    ASSERT_TRUE(people.Locate("F1", QVariantList{"bob"}, loCaseInsensitive));
    EXPECT_EQ(people.FieldByName("F2").AsString(), QByteArray("41"));
    people.Last();
    EXPECT_EQ(people.FieldByName("F0").AsString(), QByteArray("3"));

    // Closing frees the rows; opening runs the select again.
    conn.ExecuteRaw("s ^KPeople(4)=\"Dan~50\"");
    // The new node was added behind the query's back, so only a fresh select can show the fourth
    // row.
    people.Close();
    EXPECT_EQ(people.RecordCount(), 0);
    people.Open();
    EXPECT_EQ(people.RecordCount(), 4);
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(DataSetServer, InsertPostEditCancelAndDeleteReachTheServer)
{
    people.Open();
    people.Insert();
    // Insert has already run the create query: the id exists on the server before anything is
    // posted.
    EXPECT_EQ(people.FieldByName("F0").AsString(), QByteArray("4")) << "the create query's row";
    people.FieldByName("F1").SetAsString("Dora");
    people.FieldByName("F2").SetAsString("33");
    people.Post();
    EXPECT_EQ(conn.GetValueRaw("^KPeople(4)"), QByteArray("Dora~33"));

    // Cancel of an edit restores the row and leaves the server alone; cancel of a posted row
    // must not take it for a new one.
    people.Edit();
    people.FieldByName("F1").SetAsString("Dorothy");
    people.Cancel();
    EXPECT_EQ(people.FieldByName("F1").AsString(), QByteArray("Dora"));
    EXPECT_EQ(conn.GetValueRaw("^KPeople(4)"), QByteArray("Dora~33"));

    // Cancel of an insert deletes what the create query made.
    people.Insert();
    // $d gives 1 for a node with a value and 0 for none, so this pair shows the node made by
    // Insert and removed by Cancel.
    EXPECT_EQ(conn.GetValueRaw("$d(^KPeople(5))"), QByteArray("1"));
    people.Cancel();
    EXPECT_EQ(conn.GetValueRaw("$d(^KPeople(5))"), QByteArray("0"));
    EXPECT_EQ(people.RecordCount(), 4);

    // Locate makes Bob the current row, and Delete acts on the current row.
    ASSERT_TRUE(people.Locate("F1", QVariantList{"Bob"}, 0));
    people.Delete();
    EXPECT_EQ(conn.GetValueRaw("$d(^KPeople(2))"), QByteArray("0"));
    EXPECT_EQ(people.RecordCount(), 3);
    EXPECT_EQ(people.FieldByName("F1").AsString(), QByteArray("Carl")) << "the row after the deleted one";
    EXPECT_EQ(column(1), (QList<QByteArray>{"Ann", "Carl", "Dora"}));
}

TEST_F(DataSetServer, AValueWithLineBreaksAddsNoLineOfCode)
{
    people.Open();
    ASSERT_TRUE(people.Locate("F0", QVariantList{"1"}, 0));
    people.Edit();
    // Put into the function text as it is, the quote would end the literal and the line breaks
    // would begin new lines of code that set ^KHack.
    const QByteArray hostile = "x\"\n s ^KHack=1\n q \"\"\r\n s ^KHack=2";
    people.FieldByName("F1").SetAsString(hostile);
    people.Post();
    EXPECT_EQ(conn.GetValueRaw("$d(^KHack)"), QByteArray("0"));
    // The value must also arrive whole, quotes and breaks included. It holds no "~", so it is
    // still one piece of the row.
    EXPECT_EQ(conn.GetValueRaw("$p(^KPeople(1),\"~\",1)"), hostile);
}

TEST_F(DataSetServer, ServerErrorsInAQueryAreRaised)
{
    people.CacheQueries().UpdateQuery = " s x=KNoSuchVariable\n q \"\"";
    people.Open();
    // No field is changed between Edit and Post, and the update query runs nevertheless; reading
    // the undefined variable then fails on the server.
    people.Edit();
    EXPECT_THROW(people.Post(), ETolvanUserError);
    EXPECT_EQ(people.State(), TDataSetState::dsEdit) << "a failed post keeps the edit";
}

TEST_F(DataSetServer, DetailFollowsItsMaster)
{
    // The detail's single row repeats the parameter P, so its F1 shows directly which master row
    // the select ran for.
    TMListQuery detail;
    detail.setObjectName("CLQDetail");
    detail.SetCacheConnect(&conn);
    detail.CacheQueries().SelectQuery = " d Send^%ZKVTRN(\"of~\"_P)\n q \"\"";
    TMasterField &m = detail.AddMasterField();
    m.FieldName = "F1";
    m.ParamName = "P";
    people.Open();
    m.SetDataSource(&people);
    detail.Open();
    EXPECT_EQ(detail.FieldByName("F1").AsString(), QByteArray("Ann"));
    // Nothing is called on the detail here: moving the master alone makes it run its select again
    // with the new value of P.
    people.Next();
    EXPECT_EQ(detail.FieldByName("F1").AsString(), QByteArray("Bob"));
    people.Last();
    EXPECT_EQ(detail.FieldByName("F1").AsString(), QByteArray("Carl"));
}

TEST_F(DataSetServer, BlobFieldsAreWrittenAsBlobsAndTheirIdsPosted)
{
    // The default fields are replaced before the open, because a memo field has to be declared as
    // such to be kept as a blob. The second value is the field's place in the row, counted from 1.
    people.FieldDefs().clear();
    for (int i = 0; i < 3; ++i)
        people.FieldDefs().append({"F" + QByteArray::number(i), i + 1, TFieldType::ftString, 40, 0, false});
    people.FieldDefs().append({"F3", 4, TFieldType::ftMemo, 0, 0, false});
    // F0 is the subscript and not part of the stored row, so F3 becomes its third piece.
    people.CacheQueries().UpdateQuery = " s ^KPeople(F0)=F1_\"~\"_F2_\"~\"_F3\n q \"\"";
    people.Open();
    ASSERT_TRUE(people.Locate("F1", QVariantList{"Ann"}, 0));
    people.Edit();
    const QByteArray memo = "a memo with \"quotes\"\r\nand lines";
    {
        // The block ends the stream's life before Post. Only then does F3 hold the id of the
        // stored blob, and a post made earlier would miss it.
        auto stream = people.CreateBlobStream(people.FieldByName("F3"), TBlobStreamMode::bmWrite);
        ASSERT_TRUE(stream);
        stream->write(memo);
    } // stored when the stream goes
    const QByteArray id = people.FieldByName("F3").AsString();
    ASSERT_FALSE(id.isEmpty());
    people.Post();
    // The row carries only the id; the text itself is in the blob.
    EXPECT_EQ(conn.GetValueRaw("$p(^KPeople(1),\"~\",3)"), id);
    EXPECT_EQ(conn.GetValueRaw("^BLOB(" + id + ",\"Name\")"), QByteArray("Memo"));

    auto reading = people.CreateBlobStream(people.FieldByName("F3"), TBlobStreamMode::bmRead);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->BlobId(), id.toInt());
    EXPECT_EQ(reading->readAll(), memo);
    EXPECT_FALSE(reading->Modified()) << "reading a blob in does not mark it changed";
    EXPECT_FALSE(people.CreateBlobStream(people.FieldByName("F1"), TBlobStreamMode::bmRead)) << "not a blob field";
}
