// %ZGLEXIM: a subtree into a blob and back.
#include "lang_fixture.h"

#include <QtEndian>

using namespace devserver;

namespace {

class TransferRoutines : public langtest::LangFixture
{
protected:
    void SetUp() override
    {
        langtest::LangFixture::SetUp();
        exec("k ^BLOB,^T,^S,^TLProject");
    }
    // Every node of global g as "ref=value|", in $QUERY order.
    QByteArray dump(const QByteArray &g)
    {
        exec("s zr=\"" + QByteArray(g).replace("\"", "\"\"") + "\",zo=$s($d(@zr)#2:zr_\"=\"_@zr_\"|\",1:\"\") f  s zr=$q(@zr) q:zr=\"\"  s zo=zo_zr_\"=\"_@zr_\"|\"");
        return eval("zo");
    }
    QByteArray newBlob() { return eval("$$CreateBLOB^%ZKVTRN(\"EXIMBLOB\")"); }
    // A string expression for raw bytes.
    static QByteArray chars(const QByteArray &bytes)
    {
        QByteArray out = "\"\"";
        for (const char c : bytes)
            out += "_$c(" + QByteArray::number(uchar(c)) + ')';
        return out;
    }
    static QByteArray field(const QByteArray &bytes)
    {
        char n[4];
        qToLittleEndian<qint32>(qint32(bytes.size()), n);
        return QByteArray(n, 4) + bytes;
    }
    static QByteArray record(const QByteArray &root, const QList<QByteArray> &subs, const QByteArray &value)
    {
        char n[4];
        qToLittleEndian<qint32>(qint32(subs.size()), n);
        QByteArray out = field(root) + QByteArray(n, 4);
        for (const QByteArray &s : subs)
            out += field(s);
        return out + field(value);
    }
    QByteArray blobWith(const QByteArray &bytes)
    {
        const QByteArray id = newBlob();
        exec("d AddBLOBBlock^%ZKVTRN(" + id + ',' + chars(bytes) + ')');
        return id;
    }
};

} // namespace

TEST_F(TransferRoutines, ExportThenImportReproducesTheSubtree)
{
    exec("s ^T(\"P\")=$lb(\"TLVP\",\"P\"),^T(\"P\",\"bin\")=$c(0,1,10,13,255),^T(\"P\",\"e\")=\"\"");
    exec("s ^T(\"P\",\"q\"\"x\",2)=\"two\",^T(\"P\",-1.5)=\"neg\",^T(\"P\",\"long\")=$tr($j(\"\",5000),\" \",\"z\")");
    const QByteArray before = dump("^T");
    exec("s ^T(\"Pother\")=\"not below\",^T(\"O\")=\"other\"");
    const QByteArray id = newBlob();

    EXPECT_EQ(eval("$$ExportToBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\")"), QByteArray("6"));
    EXPECT_EQ(eval("$$ExportToBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"O\"\")\")"), QByteArray("1")) << "appends";
    EXPECT_EQ(eval("$$ListBLOB^%ZGLEXIM(" + id + ")"), eval("$lb(\"^T(\"\"P\"\")\",\"^T(\"\"O\"\")\")"));

    exec("k ^T");
    EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\")"), QByteArray("6"));
    EXPECT_EQ(dump("^T"), before) << "the root's subtree alone, as it was";

    EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\",\"^S(1,\"\"x\"\")\")"), QByteArray("6"));
    EXPECT_EQ(eval("^S(1,\"x\",\"bin\")"), QByteArray("\0\1\n\r\xff", 5));
    EXPECT_EQ(eval("^S(1,\"x\",\"q\"\"x\",2)_$d(^S(1,\"x\",\"e\"))"), QByteArray("two1"));
    EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\",\"loc\")"), QByteArray("6"));
    EXPECT_EQ(eval("$l(loc(\"long\"))_\"/\"_loc(-1.5)_\"/\"_$li(loc,2)"), QByteArray("5000/neg/P"));
}

TEST_F(TransferRoutines, ALocalSubtreeTravelsToo)
{
    exec("k x s x(1)=\"a\",x(1,\"b\")=\"c\"");
    const QByteArray id = newBlob();
    EXPECT_EQ(eval("$$ExportToBLOB^%ZGLEXIM(" + id + ",\"x(1)\")"), QByteArray("2"));
    EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"x(1)\",\"^S\")"), QByteArray("2"));
    EXPECT_EQ(dump("^S"), QByteArray("^S=a|^S(\"b\")=c|"));
}

TEST_F(TransferRoutines, ReferencesAreLiteralAndRefusalsWriteNothing)
{
    exec("s ^T(\"P\",1)=\"v\",f=\"^S\",^S=\"kept\"");
    const QByteArray id = newBlob();
    ASSERT_EQ(eval("$$ExportToBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\")"), QByteArray("1"));
    const QByteArray empty = newBlob();
    struct Case
    {
        QByteArray call;
        const char *why;
    };
    const QList<Case> cases = {
        {"$$ExportToBLOB^%ZGLEXIM(" + empty + ",\"^T(\"\"none\"\")\")", "an undefined reference"},
        {"$$ExportToBLOB^%ZGLEXIM(" + empty + ",\"@f\")", "indirection"},
        {"$$ExportToBLOB^%ZGLEXIM(" + empty + ",\"^T($$x^y())\")", "a call in a subscript"},
        {"$$ExportToBLOB^%ZGLEXIM(" + empty + ",\"^T(a)\")", "a variable in a subscript"},
        {"$$ExportToBLOB^%ZGLEXIM(" + empty + ",\"^|\"\"USER\"\"|T\")", "an extended reference"},
        {"$$ExportToBLOB^%ZGLEXIM(99,\"^T\")", "a missing blob"},
        {"$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"Q\"\")\")", "a root the blob does not hold"},
        {"$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\",\"@f\")", "a target by indirection"},
        {"$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\",\"^S(\"\"\"\")\")", "an empty subscript"},
        {"$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(01)\")", "a number not in canonical form"},
        {"$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^T(\"\"P\"\")\",\"^S(\"\"" + QByteArray(600, 'x') + "\"\")\")",
         "subscripts past the server's limit"},
        {"$$ImportFromBLOB^%ZGLEXIM(" + empty + ",\"^T(\"\"P\"\")\")", "an empty blob"},
        {"$$ImportFromBLOB^%ZGLEXIM(99,\"^T(\"\"P\"\")\")", "a missing blob"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.call), QByteArray("0")) << c.why;
    EXPECT_EQ(eval("$p(^BLOB(" + empty + "),\"~\",2)"), QByteArray("0")) << "nothing appended";
    EXPECT_EQ(dump("^S"), QByteArray("^S=kept|"));
}

TEST_F(TransferRoutines, ACraftedBlobRestoresNothingOutsideItsRoot)
{
    const QByteArray inside = record("^TLProject(\"P\")", {"Settings"}, "x");
    const QList<std::pair<QByteArray, const char *>> blobs = {
        {"ZGX1" + record("^BLOB", {}, "999"), "another root only"},
        {"ZGX1" + inside + record("^TLProject(\"P\")", {""}, "x"), "an empty subscript"},
        {"ZGX1" + inside + field("^TLProject(\"P\")") + QByteArray("\x01\0\0\0\xff\xff\xff\x7f", 8), "a length past the end"},
        {"ZGX1" + inside + QByteArray("\xfe\xff\xff\xff", 4), "a negative length"},
        {"ZGX1" + inside.left(inside.size() - 1), "a cut record"},
        {"ZGX0" + inside, "a wrong signature"},
    };
    for (const auto &[bytes, why] : blobs) {
        const QByteArray id = blobWith(bytes);
        EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^TLProject(\"\"P\"\")\")"), QByteArray("0")) << why;
        EXPECT_EQ(eval("$d(^TLProject)"), QByteArray("0")) << why;
    }
    EXPECT_EQ(eval("$$ListBLOB^%ZGLEXIM(" + blobWith("ZGX1" + record("^Evil", {"a"}, "1") + inside) + ")"),
              eval("$lb(\"^Evil\",\"^TLProject(\"\"P\"\")\")"));
}
