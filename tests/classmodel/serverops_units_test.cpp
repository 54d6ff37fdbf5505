// The pieces of the class server operations that need no server, and the small operations
// against the scripted listener: versions, object status checks, design text, long methods.
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "support/recordingnotifier.h"
#include "support/scopedenvdir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace serverops;
using namespace testsupport;

// Cmd fills a printf-like format, and Lit makes a text fit between the quotes that the format
// already holds. A quote is doubled, while a line break closes the literal, is joined on as
// $c(...) and opens the literal again. CR LF together becomes one $c(13,10), a lone CR or LF its
// own $c, as in "a\rb\nc".
TEST(ServerCommands, LiteralsAreQuotedAndLineBreaksLeaveTheLiteral)
{
    struct Case
    {
        QByteArray text;
        QByteArray command; // of s X="%s"
    };
    const Case cases[] = {
        {"plain", "s X=\"plain\""},
        {"say \"hi\"", "s X=\"say \"\"hi\"\"\""},
        {"a\r\nb", "s X=\"a\"_$c(13,10)_\"b\""},
        {"a\rb\nc", "s X=\"a\"_$c(13)_\"b\"_$c(10)_\"c\""},
        {"\"\r\n\"", "s X=\"\"\"\"_$c(13,10)_\"\"\"\""},
        {"", "s X=\"\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Cmd("s X=\"%s\"", Lit(c.text)), c.command) << c.text.constData();
    // "%%" becomes a single "%", and the arguments fill %s and %d in order.
    EXPECT_EQ(Cmd("s %s=##class(%%X).%%New(%d)", "V", 7), QByteArray("s V=##class(%X).%New(7)"));
    // CmdAll takes one argument for all the placeholders, so M stands in both places.
    EXPECT_EQ(CmdAll("$lb(%s.A,%s.B)", "M"), QByteArray("$lb(M.A,M.B)"));
    // Too few or too many arguments both raise logic_error, so a mismatched format never yields a
    // half-filled command.
    EXPECT_THROW(FormatCommand("%s %s", {"one"}), std::logic_error);
    EXPECT_THROW(FormatCommand("%s", {"one", "two"}), std::logic_error);
    // The chained calls collect into a single s command, separated by commas. Text quotes its
    // value and doubles the quotes inside, Number writes bare digits, and QuotedNumber puts the
    // digits in quotes.
    EXPECT_EQ(TSetCommand("M").Text("A", "x\"y").Number("B", 1).QuotedNumber("C", 0).Command(),
              QByteArray("s M.A=\"x\"\"y\",M.B=1,M.C=\"0\""));
}

// An exact half goes to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives
// 38. Other values round as usual, so 1 of 6 (16.67) gives 17. A total of 0 answers 0 instead of
// dividing.
TEST(ServerCommands, ProgressRoundsHalvesToTheEvenNeighbour)
{
    struct Case
    {
        int done, total, percent;
    };
    const Case cases[] = {{1, 8, 12},  {3, 8, 38}, {5, 8, 62}, {7, 8, 88}, {8, 8, 100},
                          {1, 3, 33},  {2, 3, 67}, {1, 40, 2}, {3, 40, 8}, {1, 200, 0},
                          {3, 200, 2}, {0, 5, 0},  {5, 0, 0},  {1, 16, 6}, {1, 6, 17}};
    for (const Case &c : cases)
        EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// CR LF counts as one break, a lone CR or LF as one each. A break ends a line and does not open
// another, so "a\r\n" is one line, "\r\n" is one empty line and the empty text has no lines.
TEST(ServerCommands, ServerTextSplitsIntoLinesAtEveryKindOfBreak)
{
    struct Case
    {
        QByteArray text;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n\r\n", {"a", "b", "c", ""}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SplitServerLines(c.text), c.lines) << escaped(c.text).constData();
        // Lines written back with CR LF come apart into the same lines.
        EXPECT_EQ(SplitServerLines(JoinServerLines(c.lines)), c.lines);
    }
}

// Records come from the server: they are read in order, and an answer that ends early or cuts a
// record short is an error, never a read past the data.
TEST(ServerCommands, RecordsAreReadInOrderAndAShortAnswerIsAnError)
{
    const QByteArray list = WireList({"a", "b"});
    // A stream arrives in chunks, each a list of a piece of text and a flag. The first chunk
    // carries "0" and the last "1", and the reader joins "par" and "t" into "part".
    const QByteArray stream = WireList({WireList({"par", "0"}), WireList({"t", "1"})});
    // Parameters are name and value pairs closed by an empty name. The empty value after P does
    // not end them; it gives the line "P=".
    const QByteArray parameters = WireList({"MAXLEN", "50", "P", "", ""});
    // The records simply follow one another in one buffer, so each read must stop exactly where
    // the next one begins. The 300-byte text makes the reader cope with an item whose length does
    // not fit in one byte.
    TRecords in(WireList({list, "text", QByteArray(300, 'x')}) + stream + parameters);
    EXPECT_EQ(in.List().Item(2), QByteArray("b"));
    EXPECT_EQ(in.Text(), QByteArray("text"));
    EXPECT_EQ(in.Text(), QByteArray(300, 'x'));
    EXPECT_EQ(in.Stream(), QByteArray("part"));
    EXPECT_EQ(in.ParameterLines(), (QList<QByteArray>{"MAXLEN=50", "P="}));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_THROW(in.Text(), ECacheObjectError);

    const QByteArray whole = WireList({QByteArray(300, 'y')});
    // Four ways to end early: two bytes of the 300-byte item, 100 bytes of it, a short item
    // without its end, and a single byte with nothing behind it.
    const QList<QByteArray> broken = {whole.left(2), whole.left(100), WireList({"abc"}).left(3), QByteArray(1, '\x09')};
    for (const QByteArray &b : broken) {
        SCOPED_TRACE(escaped(b).constData());
        TRecords cut(b);
        EXPECT_THROW(cut.Text(), ECacheObjectError);
    }
}

// The limit applies to the text as it is sent, after LiteralText has made it longer. A quote takes
// two characters there, so with a limit of 1000 a piece holds at most 500 of the 5000 quotes. The
// pieces joined together must still give the original text byte for byte.
TEST(ServerCommands, LongTextsAreCutIntoPiecesThatEachFitARequest)
{
    const QByteArray quotes(5000, '"');
    const QByteArray mixed = QByteArray(3000, 'a') + "\r\n" + QByteArray(2999, '"') + "\r\n\r\nend";
    struct Case
    {
        const char *name;
        QByteArray text;
        qsizetype max;
    };
    const Case cases[] = {{"quotes double", quotes, 1000}, {"line breaks grow", mixed, 700}, {"short", "abc", 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> pieces = CutForRequests(c.text, c.max, LiteralText);
        QByteArray joined;
        for (const QByteArray &piece : pieces) {
            EXPECT_LE(LiteralText(piece).size(), c.max);
            // At this point joined holds the pieces before this one, so joined.size() +
            // piece.size() is the position of the next byte of the source. The size comparison
            // keeps that lookup inside the text for the last piece. This is why the piece is
            // appended only after the check.
            EXPECT_FALSE(piece.endsWith('\r') && !piece.isEmpty() && joined.size() + piece.size() < c.text.size()
                         && c.text[joined.size() + piece.size()] == '\n')
                << "a CR LF pair was cut apart";
            joined += piece;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST(ServerNames, TheGrammarAcceptsServerNamesOnly)
{
    struct Case
    {
        QByteArray name;
        bool asClass, asMember, asStorageItem, asLocal;
    };
    // The four kinds of name differ in a few rules. A dot is accepted in class names only, and a
    // leading digit in storage item names only. A "%" may stand at the very front but not alone.
    // The lengths differ as well: 32 letters are too many for a local name, 181 for a member name
    // and 221 for a class name.
    const Case cases[] = {
        {"User.Person", true, false, false, false},
        {"%Library.Persistent", true, false, false, false},
        {"Person", true, true, true, true},
        {"%OnNew", true, true, true, true},
        {"A1.B2.C3", true, false, false, false},
        {"1", false, false, true, false},
        {"1Abc", false, false, true, false},
        {"A.%B", false, false, false, false},
        {"A..B", false, false, false, false},
        {".A", false, false, false, false},
        {"A.", false, false, false, false},
        {"My Class", false, false, false, false},
        {"A\"B", false, false, false, false},
        {"A:B", false, false, false, false},
        {"A_B", false, false, false, false},
        {"A||B", false, false, false, false},
        {"%", false, false, false, false},
        {"", false, false, false, false},
        // The code page's letters (windows-1251 here) stand in member names as ASCII letters do;
        // class names keep to ASCII. Punctuation and undefined bytes of the code page do not.
        {QByteArray("\xCA\xEB\xE0\xF1\xF1"), false, true, true, true},
        {QByteArray("\xE0ge"), false, true, true, true},
        {QByteArray("%\xE0ge2"), false, true, true, true},
        {QByteArray("A\xAB"), false, false, false, false},
        {QByteArray("A\x98"), false, false, false, false},
        {QByteArray("\xB9"), false, false, false, false},
        {QByteArray(221, 'a'), false, false, false, false},
        {QByteArray(181, 'a'), true, false, false, false},
        {QByteArray(31, 'a'), true, true, true, true},
        {QByteArray(32, 'a'), true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(escaped(c.name.left(40)).constData());
        EXPECT_EQ(IsValidClassName(c.name), c.asClass);
        EXPECT_EQ(IsValidMemberName(c.name), c.asMember);
        EXPECT_EQ(IsValidStorageItemName(c.name), c.asStorageItem);
        EXPECT_EQ(IsValidLocalName(c.name), c.asLocal);
    }
    // The exception is caught by hand because its message is examined; reaching ADD_FAILURE means
    // that the name was accepted.
    try {
        CheckMemberName("property", "Bad\x01Name");
        ADD_FAILURE() << "not refused";
    } catch (const ETolvanUserError &e) {
        // The control character is shown, never passed on raw.
        EXPECT_TRUE(e.message().contains("Bad\\x01Name")) << e.message().toStdString();
    }
}

TEST(ServerNames, NamesFollowTheCodePageAndMessagesShowThemAsText)
{
    // Another code page, other letters: in ISO-8859-1 \xE9 is a letter, \xD7 a sign.
    {
        // The variable holds for this block only. The same check answers differently inside and
        // after it, so the code page must be looked up again and not kept from the first call.
        ScopedEnv codePage("KESTRIN_CODEPAGE", "ISO-8859-1");
        EXPECT_TRUE(IsValidMemberName("R\xE9gle"));
        // The literal is split because B is a hexadecimal digit: written together, \xD7B would be
        // read as one escape.
        EXPECT_FALSE(IsValidMemberName("A\xD7" "B"));
    }
    EXPECT_TRUE(IsValidMemberName("A\xD7" "B")) << "in windows-1251 \xD7 is a letter again";
    EXPECT_TRUE(IsValidMemberName("\xE0ge"));

    // A refused name reads as the user wrote it, its control characters escaped.
    try {
        CheckClassName("\xCA\xEB\xE0\xF1\xF1.A\x01");
        ADD_FAILURE() << "not refused";
    } catch (const ETolvanUserError &e) {
        // The first five bytes are letters of windows-1251, and the message must show them decoded
        // as Cyrillic text. The name is refused all the same, since class names keep to ASCII.
        EXPECT_TRUE(e.message().contains(QStringLiteral("'\u041A\u043B\u0430\u0441\u0441.A\\x01'")))
            << e.message().toStdString();
    }
}

// Up to 255 characters are accepted, and ASCII letters only, unlike member names. A later part may
// begin with a digit, as in "A.1.b2", but the first may not. A "%" is accepted only at the very
// start and with a letter after it.
TEST(ServerNames, RoutineNamesAreDottedPartsOfLettersAndDigits)
{
    const struct
    {
        QByteArray name;
        bool valid;
    } cases[] = {
        {"KestrinHooks", true}, {"%Z.Hooks1", true}, {"A.1.b2", true}, {QByteArray(255, 'a'), true},
        {"1Hooks", false}, {"%", false}, {"", false}, {"A..B", false}, {"A.", false}, {".A", false},
        {"A.%B", false}, {"A B", false}, {"A^B", false}, {"A(1)", false}, {"A\"B", false},
        {QByteArray(256, 'a'), false}, {QByteArray("R\xE9gle"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(escaped(c.name.left(40)).constData());
        EXPECT_EQ(IsValidRoutineName(c.name), c.valid);
    }
}

TEST(ServerNames, TheClassVariableIsNamedAfterTheClass)
{
    struct Case
    {
        QByteArray name;
        QByteArray var;
    };
    // The name is put after "CClass", a leading "%" is dropped and each dot becomes the letter
    // "a": "%Library.Persistent" gives CClassLibraryaPersistent.
    const Case cases[] = {{"%Library.Persistent", "CClassLibraryaPersistent"},
                          {"User.Person", "CClassUseraPerson"},
                          {"Person", "CClassPerson"},
                          {"%String", "CClassString"}};
    for (const Case &c : cases) {
        TCacheClass cls;
        cls.SetName(c.name);
        EXPECT_EQ(cls.GetObjectVarName(), c.var);
    }
    TCacheClass bad;
    bad.SetName("User.My Class");
    // A name outside the grammar raises instead of giving a variable name that would break the
    // commands it is used in.
    EXPECT_THROW(bad.GetObjectVarName(), ETolvanUserError);
}

namespace {

// Runs a test body against a listener that plays one logon, the given exchanges and the quit. The
// exchanges are the full list of what may be sent, in order: a request too many or too few fails
// the test, and an empty list means that the body must not ask the server anything.
class Scripted : public ::testing::Test
{
protected:
    void Run(const QList<Exchange> &exchanges, const std::function<void(TCacheClass &, TMConnect &)> &body)
    {
        FakeListener listener({ScriptOf(exchanges)});
        TMConnect conn;
        notes.Attach(conn);
        PointAt(conn, listener.port());
        conn.SetTimeOutMilliseconds(3000);
        conn.SetActive(true);
        TCacheClass cls;
        cls.SetName("User.Person");
        try {
            body(cls, conn);
        } catch (const std::exception &e) {
            // An exception becomes a failure here and does not leave Run, so the connection is
            // still closed and the listener's own errors are still reported.
            ADD_FAILURE() << e.what();
        }
        // Closing sends the quit that ends the script, so it has to come before the wait for the
        // listener.
        conn.SetActive(false);
        ASSERT_TRUE(listener.wait()) << escaped(listener.received()).constData();
        EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
    }
    RecordingNotifier notes;
};

} // namespace

// The script holds one version request while the body asks several times, also through a second
// TClassRequests and for another class. The answer must therefore be kept with the connection and
// not with the class or the requests object.
TEST_F(Scripted, VersionsAreTheConnectionsAnswerAskedOncePerLogon)
{
    struct Case
    {
        QByteArray word;
        TServerVersion version;
        int major;
    };
    // Minor versions are numbers: 4.10 is 4.10, above 4.2 and below 5.0.
    const Case cases[] = {
        {"5.0.12", {5, 0}, 5}, {"4.1", {4, 1}, 4}, {"4.10", {4, 10}, 4}, {"4.2.1", {4, 2}, 4}, {"3", {3, 0}, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.constData());
        Run({R("$$GetVersion^%apiOBJ()", VersionAnswer(c.word))}, [&](TCacheClass &cls, TMConnect &conn) {
            TClassRequests requests(&conn);
            EXPECT_EQ(requests.Version(cls), c.version);
            EXPECT_EQ(requests.Version(cls), c.version);
            EXPECT_EQ(requests.MajorVersion(cls), c.major);
            // Another class on the same logon asks nothing.
            TCacheClass other;
            EXPECT_EQ(TClassRequests(&conn).MajorVersion(other), c.major);
        });
    }
    // An answer without a version word is the server's word too: no version, major 4.
    Run({R("$$GetVersion^%apiOBJ()", "busy")}, [](TCacheClass &cls, TMConnect &conn) {
        TClassRequests requests(&conn);
        EXPECT_FALSE(requests.Version(cls).Known());
        EXPECT_EQ(requests.MajorVersion(cls), 4);
    });
    // A class made for a version without a server keeps it.
    Run({}, [](TCacheClass &cls, TMConnect &conn) {
        cls.CacheVersion = 3;
        cls.ServerVersion = {3, 1};
        TClassRequests requests(&conn);
        EXPECT_EQ(requests.MajorVersion(cls), 3);
        EXPECT_EQ(requests.Version(cls), (TServerVersion{3, 1}));
    });
}

// A status is first stored in a server variable and then read back. "1" is success; "0 x" and also
// an empty answer are failures, after which the error text is fetched and appended to the message.
// Only a successful close on major 5 sets the object variable to empty.
TEST_F(Scripted, ObjectStatusChecks)
{
    struct Case
    {
        const char *name;
        int major;
        bool close;
        QList<Exchange> exchanges;
        const char *error; // empty when it succeeds
    };
    const QList<Case> cases = {
        {"close on 4 keeps the variable",
         4,
         true,
         {X("s CacheConnectClosing=V.%Close()"), R("CacheConnectClosing", "1")},
         ""},
        {"close on 5 empties the variable",
         5,
         true,
         {X("s CacheConnectClosing=V.%Close()"), R("CacheConnectClosing", "1"), W("V", "")},
         ""},
        {"failed close",
         5,
         true,
         {X("s CacheConnectClosing=V.%Close()"), R("CacheConnectClosing", "0 x"),
          R("$system.Status.GetErrorText(CacheConnectClosing)", ": in use")},
         "Cannot close object with reference V: in use"},
        {"empty close answer",
         4,
         true,
         {X("s CacheConnectClosing=V.%Close()"), R("CacheConnectClosing", ""),
          R("$system.Status.GetErrorText(CacheConnectClosing)", "")},
         "Cannot close object with reference V"},
        {"save", 5, false, {X("s CacheConnectSaving=V.%Save()"), R("CacheConnectSaving", "1")}, ""},
        {"failed save",
         5,
         false,
         {X("s CacheConnectSaving=V.%Save()"), R("CacheConnectSaving", "0 y"),
          R("$system.Status.GetErrorText(CacheConnectSaving)", ": bad")},
         "Cannot save object with reference V: bad"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.exchanges, [&](TCacheClass &, TMConnect &conn) {
            TClassRequests requests(&conn);
            QByteArray reply;
            try {
                if (c.close)
                    requests.CloseObject("V", c.major, reply);
                else
                    requests.SaveObject("V", reply);
                // Reached only when nothing was raised, so it fails the cases that expect an
                // error. A success case that does raise fails below, where the message is compared
                // with the empty text.
                EXPECT_STREQ(c.error, "");
            } catch (const ETolvanUserError &e) {
                EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
            }
        });
    }
}

// Design lines are the comment lines of "DesignDefinition" and its numbered continuations; the
// text is extracted once even when the class is both kinds of form.
TEST_F(Scripted, DesignTextComesFromTheDesignMethods)
{
    Run({R("##class(%Library.TLProject).IsTolvanForm(\"User.Person\")", "1"),
         R("##class(%Library.TLProject).IsWebForm(\"User.Person\")", "1")},
        [](TCacheClass &cls, TMConnect &conn) {
            // The script answers nothing but the two form questions, so the class is marked as
            // loaded and its methods are filled in by hand.
            cls.Loaded = true;
            cls.DesignStream = "old text\r\n";
            // What follows the ";" is kept with its leading spaces, while trailing spaces go: "  ;
            // Left = 1  " gives "  Left = 1". Lines that do not begin with a ";" after the blanks
            // are left out.
            cls.AddMethod("DesignDefinition")->Code = {"#if 0", " ;object A: TA", " ;", "  ;  Left = 1  ", "skipped"};
            cls.AddMethod("DesignDefinition1")->Code = {" ;", " ;end", "#endif", " q"};
            cls.AddMethod("DesignDefinition2")->Code = {" ;tail"};
            // There is no DesignDefinition3, and the search stops at the first missing number.
            cls.AddMethod("DesignDefinition4")->Code = {" ;never read"};
            TClassStore(conn).ExtractDesignDefinition(cls);
            // The old text is replaced, not extended. Of the two bare ";" lines only one leaves an
            // empty line, the one before "end".
            EXPECT_EQ(cls.DesignStream, QByteArray("object A: TA\r\n  Left = 1\r\n\r\nend\r\ntail\r\n"));
            EXPECT_TRUE(cls.HoldsForm);
        });
}

TEST(LongMethods, DesignCodeIsSplitOverContinuationMethods)
{
    const qsizetype limit = TStoredDesign::MethodLimit;
    TCacheClass small;
    TCacheMethod *m = small.AddMethod("DesignDefinition");
    m->Code = {" ;a", " ;b"};
    small.SplitLongMethod(*m, true);
    // Code below the limit stays in one method and only gets the #if 0 and #endif lines around it.
    EXPECT_EQ(m->Code, (TByteLines{"#if 0", " ;a", " ;b", "#endif"}));
    EXPECT_EQ(small.Methods.Count(), 1);

    // Lines of 1000 characters (1002 with CR LF): a piece ends after the line that takes it past
    // the limit.
    TCacheClass big;
    m = big.AddMethod("DesignDefinition");
    m->FormalSpec = "x";
    // The whole lines that fit, plus the one that crosses the limit. With a limit of 3000, for
    // example, two lines make 2004 bytes and the third makes 3006, so a piece would hold three.
    const int perPiece = int(limit / 1002) + 1;
    // Two full pieces and five lines over, so three methods are expected.
    const int lines = perPiece * 2 + 5;
    // Each line begins with its own number, so a lost, doubled or misplaced line shows up in the
    // final comparison.
    for (int i = 0; i < lines; ++i)
        m->Code.append(QByteArray::number(i).leftJustified(1000, '.'));
    // The split rewrites Code in place, so the expected lines are copied first.
    const TByteLines original = m->Code;
    big.SplitLongMethod(*m, true);
    ASSERT_EQ(big.Methods.Count(), 3);
    TByteLines rejoined;
    for (int i = 0; i < 3; ++i) {
        const TCacheMethod &piece = big.Methods[i];
        EXPECT_EQ(piece.Name, i == 0 ? QByteArray("DesignDefinition") : "DesignDefinition" + QByteArray::number(i));
        EXPECT_EQ(piece.Code.first(), QByteArray("#if 0"));
        const bool last = i == 2;
        // Each piece but the last ends with #endif and then " q"; the last ends with #endif alone.
        // The frame is thus three lines in the earlier pieces and two in the last, which the sizes
        // below subtract.
        EXPECT_EQ(piece.Code.last(), last ? QByteArray("#endif") : QByteArray(" q"));
        if (!last) {
            EXPECT_EQ(piece.Code[piece.Code.size() - 2], QByteArray("#endif"));
        }
        // Continuations are new methods, so the formal arguments must be carried over and the
        // public list set for them.
        if (i > 0) {
            EXPECT_EQ(piece.PublicList, QByteArray("MApplication"));
            EXPECT_EQ(piece.FormalSpec, QByteArray("x"));
        }
        EXPECT_EQ(piece.Code.size() - (last ? 2 : 3), last ? 5 : perPiece);
        rejoined += piece.Code.mid(1, piece.Code.size() - (last ? 2 : 3));
    }
    EXPECT_EQ(rejoined, original);
}
