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
    const QByteArray inside = record("^Kept(\"P\")", {"Settings"}, "x");
    const QList<std::pair<QByteArray, const char *>> blobs = {
        {"ZGX1" + record("^BLOB", {}, "999"), "another root only"},
        {"ZGX1" + inside + record("^Kept(\"P\")", {""}, "x"), "an empty subscript"},
        {"ZGX1" + inside + field("^Kept(\"P\")") + QByteArray("\x01\0\0\0\xff\xff\xff\x7f", 8), "a length past the end"},
        {"ZGX1" + inside + QByteArray("\xfe\xff\xff\xff", 4), "a negative length"},
        {"ZGX1" + inside.left(inside.size() - 1), "a cut record"},
        {"ZGX0" + inside, "a wrong signature"},
    };
    for (const auto &[bytes, why] : blobs) {
        const QByteArray id = blobWith(bytes);
        EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^Kept(\"\"P\"\")\")"), QByteArray("0")) << why;
        EXPECT_EQ(eval("$d(^Kept)"), QByteArray("0")) << why;
    }
    EXPECT_EQ(eval("$$ListBLOB^%ZGLEXIM(" + blobWith("ZGX1" + record("^Evil", {"a"}, "1") + inside) + ")"),
              eval("$lb(\"^Evil\",\"^Kept(\"\"P\"\")\")"));
}

// A restore never writes the system's objects or the server's working data: each such item fails
// with its reason on the terminal and leaves what is stored as it was, while the places the
// studio restores into (its own scratch node, a new blob, a plain global) take the nodes.
TEST_F(TransferRoutines, HostileRestoreTargetsAreRefusedItemByItem)
{
    exec("k ^Src,^mtempTolvanProject s ^Src=\"top\",^Src(1)=\"a\",^Src(1,\"x\")=\"b\"");
    const QByteArray id = newBlob();
    ASSERT_EQ(eval("$$ExportToBLOB^%ZGLEXIM(" + id + ",\"^Src\")"), QByteArray("3"));
    const QByteArray full = blobWith("some bytes");
    struct Case
    {
        QByteArray target;
        const char *reason; // empty: restored
    };
    const QList<Case> cases = {
        {"^%ZSTART", "the global ^%ZSTART belongs to the system"},
        {"^%SYS(\"WebServer\")", "the global ^%SYS belongs to the system"},
        {"^rINC(\"%occStatus\")", "the routine %occStatus.INC belongs to the system"},
        {"^rMAC(\"%ZKVLOS\")", "the routine %ZKVLOS.MAC belongs to the system"},
        {"^ROUTINE(\"%ZKVTRN\")", "the routine %ZKVTRN.MAC belongs to the system"},
        {"^rMAC(\"Mine\")", "the global ^rMAC holds code, class definitions or the server's working data"},
        {"^oddDEF(\"Demo.Person\")", "the global ^oddDEF holds code"},
        {"^import(1)", "the global ^import holds code"},
        {"^TLProject(\"Demo\")", "the global ^TLProject holds code"},
        {"^mtempTolvanProject(2,\"K\")", "the global ^mtempTolvanProject holds the scratch data of running jobs"},
        {"^mtempKestrinTransfer(2,\"C\")", "the global ^mtempKestrinTransfer holds the scratch data of running jobs"},
        {"^mtempKestrinXML(2)", "the global ^mtempKestrinXML holds the scratch data of running jobs"},
        {"^CacheTempWork(2)", "the global ^CacheTempWork holds the scratch data of running jobs"},
        {"^rBAS(\"Mine\")", "the global ^rBAS holds code"},
        {"^oddPKG(\"Demo\")", "the global ^oddPKG holds code"},
        {"^oddSQL(\"SQLUser\")", "the global ^oddSQL holds code"},
        {"^oddEXT(\"Demo.Person\")", "the global ^oddEXT holds code"},
        {"^BLOB(" + full + ")", "only a new, empty blob is loaded"},
        {"^BLOB", "only a new, empty blob is loaded"},
        {"^mtempTolvanProject(" + eval("$j") + ",\"K\")", ""},
        {"^mtempKestrinTransfer(" + eval("$j") + ",\"C\")", ""},
        {"^BLOB(" + newBlob() + ")", ""},
        {"^Plain(\"copy\")", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.constData());
        // The three nodes the restore would write.
        const QByteArray below = c.target.endsWith(')') ? c.target.chopped(1) + ',' : c.target + '(';
        const QByteArray nodes = "$g(" + c.target + ")_\"|\"_$g(" + below + "1))_\"|\"_$g(" + below + "1,\"x\"))";
        const QByteArray before = eval(nodes);
        out.terminal.clear();
        exec("s n=$$ImportFromBLOB^%ZGLEXIM(" + id + ",\"^Src\",\"" + QByteArray(c.target).replace("\"", "\"\"") + "\")");
        if (*c.reason) {
            EXPECT_EQ(eval("n"), QByteArray("0"));
            EXPECT_TRUE(out.terminal.contains("ERROR: ") && out.terminal.contains(c.reason)) << out.terminal.constData();
            EXPECT_EQ(eval(nodes), before) << "nothing written";
        } else {
            EXPECT_EQ(eval("n"), QByteArray("3"));
            EXPECT_EQ(out.terminal, QByteArray());
            EXPECT_EQ(eval(nodes), QByteArray("top|a|b"));
        }
    }
    // Within one restore, the refused items are left out and the rest loads.
    exec("k ^Mix,^mtempTolvanProject s ^Mix($j,\"a\")=1,^Mix($j+1,\"b\")=2,^Mix(\"%x\")=3");
    const QByteArray mixed = newBlob();
    ASSERT_EQ(eval("$$ExportToBLOB^%ZGLEXIM(" + mixed + ",\"^Mix\")"), QByteArray("3"));
    out.terminal.clear();
    EXPECT_EQ(eval("$$ImportFromBLOB^%ZGLEXIM(" + mixed + ",\"^Mix\",\"^mtempTolvanProject\")"), QByteArray("1"));
    EXPECT_EQ(eval("$g(^mtempTolvanProject($j,\"a\"))_$d(^mtempTolvanProject($j+1))_$d(^mtempTolvanProject(\"%x\"))"),
              QByteArray("100"));
}
