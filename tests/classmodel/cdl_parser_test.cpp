/*
 * Checks the CDL parser against the writer, against small texts and against broken input. Most
 * tests run a text through a shared helper and compare the class models it returns or the message
 * of the error it raises; others drive a parser object directly to see its callbacks, its partial
 * results and its static text functions. The round trip goes from fixture to writer to parser and
 * back to the writer, with a second fixture, adjusted for what the text drops, as the yardstick.
 * Callbacks and message lists have to be set before parsing starts.
 */
#include "cdl_fixture.h"

#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"
#include "listcodec/tolvanerror.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Errors pass through to the caller. The returned vector owns the classes, so they outlive the
// local parser.
std::vector<std::unique_ptr<TCacheClass>> ParseText(const QByteArray &text, QStringList *messages = nullptr)
{
    TCDLParser parser(text, 5);
    // Error messages quote this name, so it must match the one in the expected messages below.
    parser.FileName = QStringLiteral("test.cdl");
    // May be null, in which case the caller gets no list of warnings.
    parser.Messages = messages;
    parser.Parse();
    return parser.TakeClasses();
}

// The message of the error the text raises, or "" when it parses.
QString ParseError(const QByteArray &text)
{
    try {
        // The classes are dropped at once, as the error is all that counts here. An exception of
        // another type is not caught and fails the test.
        ParseText(text);
    } catch (const ETolvanUserError &e) {
        return e.message();
    }
    return QString();
}

// Builds the whole expected message. Row and column count from 1 and point to the first character
// of the token: in "x;" the semicolon is at row 1, column 2.
QByteArray TokenError(const char *token, int row, int column)
{
    return QByteArray("Error while parsing \"test.cdl\" file!\r\nToken: '") + token + "' Row " + QByteArray::number(row)
        + " Column " + QByteArray::number(column);
}

} // namespace

// Writing a class and reading the text back gives the same model, except what the text cannot
// carry:
// - text values (descriptions, code texts) come back with every line trimmed and followed by CR LF;
//   code lines keep their leading blanks after the ":" but lose trailing ones;
// - the tri-state keywords Abstract, System and Final are written from the effective flags and so
//   come back set explicitly ("Not Abstract" for an inherited false), ClassType follows the class
//   type flags, and a false ProcedureBlock is not written at all;
// - fields the text has no keyword for (sequence numbers, Internal, the Sql* settings of newer
//   storages, StreamLocation on writing, XData, projections, UDL texts, stream items, time stamps,
//   the state flags Modified, Compiled, ExistsOnServer) keep their defaults, and Loaded is set;
// - a storage data node's old Value comes back as Attribute; a storage of a class other than the
//   three storage classes is not written; every read storage gets its (maybe empty) SQL definition;
// - an invalid condition without an expression is not written.
// The fixture keeps within these limits except where the expected model is adjusted below.
TEST(CDLParser, WriteAndReadBackGivesTheSameModel)
{
    // Kept unchanged, while the adjustments below go to a second model from the same function.
    auto original = MakeCDLFixtureClass();
    TFakeCDLVersions versions({5, 0}, 5);
    TCDLWriter writer(versions);
    TCDLLines lines;
    writer.SaveToCDL(*original, lines);
    auto classes = ParseText(TCDLWriter::LinesToText(lines));
    ASSERT_EQ(classes.size(), 1u);
    const TCacheClass &read = *classes.front();

    auto expected = MakeCDLFixtureClass();
    // The parser marks what it reads as loaded, while the fixture leaves the flag at its default.
    expected->Loaded = true;
    // Index 2 is the last, so the storages at 0 and 1 keep their places for the next two steps.
    expected->Storages.Delete(2); // the custom storage
    // Called for its effect: it gives the storage the definition that a read storage has.
    expected->Storages[0]->GetSQLDefinition(); // an empty SQL definition
    // Index 1 is the condition named "2", which has no expression.
    expected->Storages[1]->GetSQLDefinition()->Maps[0]->Subscripts[0]->InvalidConditions.Delete(1);

    EXPECT_EQ(read.Name, expected->Name);
    // The casts choose the comparison of the header base class, so the member lists are left to
    // the checks that follow. Comparing part by part shows which part differs.
    EXPECT_TRUE(static_cast<const TCacheClassHeader &>(read) == static_cast<const TCacheClassHeader &>(*expected));
    EXPECT_EQ(read.Description, expected->Description);
    EXPECT_EQ(read.ViewQuery, expected->ViewQuery);
    EXPECT_TRUE(read.ForeignKeys == expected->ForeignKeys);
    EXPECT_TRUE(read.Indices == expected->Indices);
    EXPECT_TRUE(read.Triggers == expected->Triggers);
    EXPECT_TRUE(read.Parameters == expected->Parameters);
    // The counts must match before the loop, or an index could run past the end of the expected
    // list.
    ASSERT_EQ(read.Properties.Count(), expected->Properties.Count());
    for (int i = 0; i < read.Properties.Count(); ++i)
        EXPECT_TRUE(read.Properties[i] == expected->Properties[i]) << read.Properties[i].Name.constData();
    ASSERT_EQ(read.Methods.Count(), expected->Methods.Count());
    for (int i = 0; i < read.Methods.Count(); ++i) {
        // Compared ahead of the whole method because this check can show the differing lines,
        // whereas the next one can only report false.
        EXPECT_EQ(read.Methods[i].Code, expected->Methods[i].Code) << read.Methods[i].Name.constData();
        EXPECT_TRUE(read.Methods[i] == expected->Methods[i]) << read.Methods[i].Name.constData();
    }
    EXPECT_TRUE(read.Queries == expected->Queries);
    ASSERT_EQ(read.Storages.Count(), expected->Storages.Count());
    // The lists hold pointers, so both sides are dereferenced to compare contents and not
    // addresses.
    for (int i = 0; i < read.Storages.Count(); ++i)
        EXPECT_TRUE(*read.Storages[i] == *expected->Storages[i]) << read.Storages[i]->Name.constData();
    EXPECT_TRUE(read.HoldsForm);
    EXPECT_EQ(read.DesignStream, expected->DesignStream);

    // And the text written from what was read is the text read.
    TCDLLines again;
    // No adjustment is needed here: what the first writing left out, such as the custom storage,
    // is missing from both texts.
    writer.SaveToCDL(*classes.front(), again);
    EXPECT_EQ(TCDLWriter::LinesToText(again), TCDLWriter::LinesToText(lines));
}

// Each case puts a few statements into a class named A and looks at the fields they set. Keyword
// and flag are checked together because one statement has to keep both in step.
TEST(CDLParser, Statements)
{
    using Check = std::function<void(const TCacheClass &)>;
    struct Case
    {
        const char *body; // inside "class A {" and "}"
        Check check;
    };
    const QList<Case> cases = {
        {"not final;",
         [](const TCacheClass &c) {
             EXPECT_FALSE(c.Final);
             EXPECT_EQ(c.FinalKeyword, "Not Final");
         }},
        {"final;",
         [](const TCacheClass &c) {
             EXPECT_TRUE(c.Final);
             EXPECT_EQ(c.FinalKeyword, "Final");
         }},
        {"final; final = 0;",
         [](const TCacheClass &c) {
             // The later statement wins, and a value of 0 acts like "not" in front of the keyword.
             EXPECT_FALSE(c.Final);
             EXPECT_EQ(c.FinalKeyword, "Not Final");
         }},
        {"abstract;",
         [](const TCacheClass &c) {
             EXPECT_TRUE(c.Abstract);
             EXPECT_EQ(c.AbstractKeyword, "Abstract");
         }},
        {"system = 0;",
         [](const TCacheClass &c) {
             EXPECT_FALSE(c.System);
             EXPECT_EQ(c.SystemKeyword, "Not System");
         }},
        {"procedureblock;",
         [](const TCacheClass &c) {
             EXPECT_TRUE(c.ProcedureBlock);
             EXPECT_EQ(c.ProcedureBlockKeyword, "ProcedureBlock");
         }},
        {"persistent;",
         [](const TCacheClass &c) {
             // Without a value the storage strategy falls back to "Default".
             EXPECT_EQ(c.StorageStrategy, "Default");
             EXPECT_TRUE(c.Persistent);
             EXPECT_EQ(c.ClassType, "persistent");
         }},
        {"serial = Custom;",
         [](const TCacheClass &c) {
             // A value given to the class kind names the storage strategy; the kind itself goes
             // into the flag and ClassType.
             EXPECT_EQ(c.StorageStrategy, "Custom");
             EXPECT_TRUE(c.Serial);
             EXPECT_FALSE(c.Persistent);
             EXPECT_EQ(c.ClassType, "serial");
         }},
        {"persistent; classtype = datatype;",
         [](const TCacheClass &c) {
             // The kinds exclude each other: classtype replaces the one set by the earlier
             // persistent statement.
             EXPECT_TRUE(c.DataType);
             EXPECT_FALSE(c.Persistent || c.Serial || c.View);
             EXPECT_EQ(c.ClassType, "datatype");
         }},
        {"classtype = view; datatype = 0;",
         [](const TCacheClass &c) {
             // Switching off a kind the class does not have leaves the present one alone, so view
             // stays.
             EXPECT_TRUE(c.View);
             EXPECT_EQ(c.ClassType, "view");
         }},
        {"hidden = 0;", [](const TCacheClass &c) { EXPECT_TRUE(c.Hidden); }},
        {"description = \"say \"\"hi\"\"\";", [](const TCacheClass &c) { EXPECT_EQ(c.Description, "say \"hi\"\r\n"); }},
        {"include { code = Inc1,Inc2; generator = Gen; }",
         [](const TCacheClass &c) {
             // The comma is part of the value here; the list of includes remains one text.
             EXPECT_EQ(c.IncludeCode, "Inc1,Inc2");
             EXPECT_EQ(c.IncludeGenerator, "Gen");
         }},
        {"method code() { expression = \r\n\t{\r\n\t:1+1\r\n\t}\r\n }",
         [](const TCacheClass &c) {
             // The tabs before the colon are layout and are dropped, and the code begins right
             // after it, giving "1+1".
             ASSERT_EQ(c.Methods.Count(), 1);
             EXPECT_EQ(c.Methods[0].Name, "code");
             EXPECT_EQ(c.Methods[0].CodeMode, "expression");
             EXPECT_EQ(c.Methods[0].Code, QList<QByteArray>{"1+1"});
         }},
        {"method M(a:%String=\"(\",b) {\r\n\tcode = \r\n\t{\r\n\t\t: if 1 { w \"}\" }\r\n\t\t:\r\n\t\tplain\r\n\t}\r\n}",
         [](const TCacheClass &c) {
             // The quoted "(" must not count when the end of the argument list is sought. In the
             // code, blanks after the colon stay, a colon alone gives an empty line, and a line
             // without a colon is trimmed and gets one blank in front, so "plain" becomes "
             // plain".
             ASSERT_EQ(c.Methods.Count(), 1);
             EXPECT_EQ(c.Methods[0].FormalSpec, "a:%String=\"(\",b");
             EXPECT_EQ(c.Methods[0].Code, (QList<QByteArray>{" if 1 { w \"}\" }", "", " plain"}));
         }},
        {"list attribute Friends { type = %String; } relationship Owner { cardinality = ; inverse = Items; }",
         [](const TCacheClass &c) {
             // The word list applies to the one attribute it precedes; the relationship after it
             // has no collection again.
             ASSERT_EQ(c.Properties.Count(), 2);
             EXPECT_EQ(c.Properties[0].Collection, pcList);
             EXPECT_EQ(c.Properties[0].Type, "%Library.String");
             EXPECT_TRUE(c.Properties[1].Relationship);
             EXPECT_EQ(c.Properties[1].Collection, pcNone);
             EXPECT_EQ(c.Properties[1].Cardinality, ""); // not the value of an earlier statement
             EXPECT_EQ(c.Properties[1].Inverse, "Items");
         }},
        {"attribute P { type = %String(MAXLEN=\"5\",X=\"a\"\"b\"); not public; readonly = x; "
         "initialexpression = $c(59)_\";\"_\"a;b\"; }",
         [](const TCacheClass &c) {
             // The quotes around a parameter value are removed and doubled ones inside become
             // single, so X="a""b" gives X=a"b. "not public" turns Private on, and readonly = x
             // merely leaves the flag off, whereas abstract = yes on a class is a syntax error.
             // Semicolons within quotes belong to the initial expression, which runs to the first
             // one outside them.
             ASSERT_EQ(c.Properties.Count(), 1);
             EXPECT_EQ(c.Properties[0].Parameters, (QList<QByteArray>{"MAXLEN=5", "X=a\"b"}));
             EXPECT_TRUE(c.Properties[0].Private);
             EXPECT_FALSE(c.Properties[0].ReadOnly);
             EXPECT_EQ(c.Properties[0].InitialExpression, "$c(59)_\";\"_\"a;b\"");
         }},
        {"index I { attributes = Name:SQLUPPER; type = bitmap;  unique; }",
         [](const TCacheClass &c) {
             // The statement attributes fills the field Properties, collation included.
             ASSERT_EQ(c.Indices.Count(), 1);
             EXPECT_EQ(c.Indices[0].Properties, "Name:SQLUPPER");
             EXPECT_EQ(c.Indices[0].Type, "bitmap");
             EXPECT_TRUE(c.Indices[0].Unique);
         }},
        {"foreign key F1 { key = Sample.Co[IDKEY]; } foreign key F2 { key = Sample.Co; }",
         [](const TCacheClass &c) {
             // Without brackets the whole value is the class and the key stays empty.
             ASSERT_EQ(c.ForeignKeys.Count(), 2);
             EXPECT_EQ(c.ForeignKeys[0].ReferencedClass, "Sample.Co");
             EXPECT_EQ(c.ForeignKeys[0].ReferencedKey, "IDKEY");
             EXPECT_EQ(c.ForeignKeys[1].ReferencedClass, "Sample.Co");
             EXPECT_EQ(c.ForeignKeys[1].ReferencedKey, "");
         }},
        {"query Q((a:%String)) { type = %SQLQuery(ROWSPEC=\"x\"); sqlview; }",
         [](const TCacheClass &c) {
             // Both pairs of parentheses are taken off the argument list. The query type, unlike
             // that of a property, is not completed with the library package.
             ASSERT_EQ(c.Queries.Count(), 1);
             EXPECT_EQ(c.Queries[0].FormalSpec, "a:%String");
             EXPECT_EQ(c.Queries[0].Type, "%SQLQuery"); // as written
             EXPECT_EQ(c.Queries[0].Parameters, QList<QByteArray>{"ROWSPEC=x"});
             EXPECT_TRUE(c.Queries[0].SqlView);
         }},
        {"storage S { type = %CacheSQLStorage; streamlocation = ^S; sql { map M { subscript 1 { "
         "expression = $p(x,\";\",1);\r\ninvalidcondition 7 = { expression = {L1}=\"\"; }\r\n} } } }",
         [](const TCacheClass &c) {
             // Nested blocks are followed down to a condition. The storage type gains its library
             // package, the number after invalidcondition becomes its name, and the braces of {L1}
             // in an expression do not close a block. Each count is asserted first, since the next
             // line indexes the list.
             ASSERT_EQ(c.Storages.Count(), 1);
             const TStorageDefinition &s = *c.Storages[0];
             EXPECT_EQ(s.Type, "%Library.CacheSQLStorage");
             EXPECT_EQ(s.StreamLocation, "^S");
             EXPECT_EQ(s.ClassName, "A");
             ASSERT_EQ(s.SQLMaps.Count(), 1);
             ASSERT_EQ(s.SQLMaps[0]->Maps.Count(), 1);
             const TSQLMapDefinition &m = *s.SQLMaps[0]->Maps[0];
             ASSERT_EQ(m.Subscripts.Count(), 1);
             EXPECT_EQ(m.Subscripts[0]->Name, "1");
             EXPECT_EQ(m.Subscripts[0]->Expression, "$p(x,\";\",1)");
             ASSERT_EQ(m.Subscripts[0]->InvalidConditions.Count(), 1);
             EXPECT_EQ(m.Subscripts[0]->InvalidConditions[0]->Name, "7");
             EXPECT_EQ(m.Subscripts[0]->InvalidConditions[0]->Expression, "{L1}=\"\"");
         }},
    };
    for (const Case &k : cases) {
        // Names the statements in every failure, as the checks themselves do not say which case
        // they belong to.
        SCOPED_TRACE(k.body);
        auto classes = ParseText(QByteArray("class A {\r\n") + k.body + "\r\n}\r\n");
        // A wrong count here ends the whole test, while an ASSERT inside a check leaves only that
        // lambda and the next case still runs.
        ASSERT_EQ(classes.size(), 1u);
        k.check(*classes.front());
    }

    // A property type without a package is one of the class's own package; "User" serves a class
    // without one.
    for (const auto &[cls, types] :
         {std::pair<QByteArray, QList<QByteArray>>{"Sample.Customer", {"Sample.Address2", "%Library.String", "Other.Kind"}},
          std::pair<QByteArray, QList<QByteArray>>{"A", {"User.Address2", "%Library.String", "Other.Kind"}}}) {
        // P2 and P3 show when the package is not added: %String belongs to the library and becomes
        // %Library.String, and Other.Kind already has a package and stays as it is.
        auto classes = ParseText("class " + cls + " {\r\n attribute P1 { type = Address2; }\r\n attribute P2 { type = "
                                 "%String; }\r\n attribute P3 { type = Other.Kind; }\r\n}\r\n");
        ASSERT_EQ(classes.size(), 1u);
        QList<QByteArray> read;
        for (int i = 0; i < classes.front()->Properties.Count(); ++i)
            read << classes.front()->Properties[i].Type;
        EXPECT_EQ(read, types) << cls.constData();
    }
}

// The expected message gives the token where the parser stopped, which may come after the cause:
// for "x;" it is the semicolon and not x.
TEST(CDLParser, SyntaxErrors)
{
    struct Case
    {
        QByteArray text;
        QByteArray message;
    };
    // When the text runs out there is no token to name. This happens with an unfinished list or
    // code block, and with an expression that lacks its semicolon and so reads on to the end.
    const QByteArray noToken = "Error while parsing \"test.cdl\" file!";
    // Example of a position: in "class A { abstract = yes; }" the brace is character 9, abstract
    // starts at 11, the equals sign is 20 and yes starts at 22. A line break starts the next row
    // and sets the column back to 1.
    const QList<Case> cases = {
        {"x;", TokenError(";", 1, 2)},
        {"class A {\r\n  # }", TokenError("#", 2, 3)},
        {"class A { }\r\n}", TokenError("}", 2, 1)},
        {"class A { abstract = yes; }", TokenError("yes", 1, 22)},
        {"class A { index I { unique = ; } }", TokenError(";", 1, 30)},
        {"class A { abstract; ; ; }", TokenError(";", 1, 23)},
        {"{ }", TokenError("{", 1, 1)},
        {"super { attribute P; }", TokenError("P", 1, 19)},
        {"class A { data E { } }", TokenError("E", 1, 16)},
        {"class A { storage S { } data { value (1) = x; } }", TokenError("(", 1, 38)},
        {"class A { attribute P { initialexpression = 5 } }", noToken},
        {"class A { method M(a }", noToken},
        {"class A { method M() { code = { x", noToken},
        // Past classes whose tokens the parser no longer holds.
        {"class A { }\r\nclass B { abstract; }\r\nx;", TokenError(";", 3, 2)},
        {"class A { }\r\nclass B { }\r\n}", TokenError("}", 3, 1)},
        {"class A { }\r\nclass B { }\r\nclass C { abstract = yes; }", TokenError("yes", 3, 22)},
    };
    // A text that parses without error gives an empty string, which matches no expected message,
    // so such a case fails too.
    for (const Case &c : cases)
        EXPECT_EQ(ParseError(c.text), QString::fromLatin1(c.message)) << c.text.constData();
}

TEST(CDLParser, ClassesBuiltBeforeAnErrorStay)
{
    // The error lies inside B, so B has already been entered in the list when parsing stops.
    TCDLParser parser(QByteArray("class A { }\r\nclass B { # }"), 5);
    EXPECT_THROW(parser.Parse(), ETolvanUserError);
    ASSERT_EQ(parser.Classes().size(), 2u);
    EXPECT_EQ(parser.Classes()[0]->Name, "A");
    // The lookup returns the very object the parser holds, not a copy; names are matched with
    // regard to case, so "b" finds nothing.
    EXPECT_EQ(parser.FindClass("B"), parser.Classes()[1].get());
    EXPECT_EQ(parser.FindClass("b"), nullptr);
}

TEST(CDLParser, UnknownKeysWarnAndParsingGoesOn)
{
    QStringList messages;
    QStringList shown;
    TCDLParser parser(QByteArray("class A {\r\n attribute P { foo = 1; }\r\n bogus = 2;\r\n classtype = odd;\r\n"
                                 " foreign key F { sqlname = X; unique = 1; }\r\n super = B;\r\n}"),
                      5);
    parser.Messages = &messages;
    // The callback receives the same texts in the same order as the list, so either one is enough
    // to follow the warnings.
    parser.OnWarning = [&](const QString &text) { shown << text; };
    parser.Parse();
    const QStringList expected = {
        "Unknown property attribute attribute, skipped", "Unknown class attribute class, skipped",
        "Unknown class attribute classtype, skipped", "Unknown foreign key attribute unique, skipped."};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(parser.Classes().size(), 1u);
    // Proof that only the unknown statement is skipped: super comes after all the unknown keys and
    // still takes effect, and F keeps the SQL name read before its unknown key.
    EXPECT_EQ(parser.Classes()[0]->Super, "B");
    EXPECT_EQ(parser.Classes()[0]->ForeignKeys[0].SqlName, "X");
}

TEST(CDLParser, FormAndReportResources)
{
    // Three ways to attach resources: a form block after class A, design methods inside class B,
    // and a report block in comment lines between B and C. C has none and must stay empty.
    const QByteArray text =
        "class A { }\r\n"
        "/******** Kestrin Form Resource Begin: {A} **********\\\r\n"
        "object F: TForm\r\n"
        "  Caption = 'x'\r\n"
        "end\r\n"
        "/******** Kestrin Form Resource End: {A} **********/\r\n"
        "class B {\r\n"
        " method DesignDefinition() { code = \r\n {\r\n :#if 0\r\n : ;object G: TForm\r\n : ;\r\n }\r\n }\r\n"
        " method DesignDefinition1() { code = \r\n {\r\n : ;\r\n : ;end\r\n : q\r\n }\r\n }\r\n"
        "}\r\n"
        "// Kestrin Report Resource Begin: {Sales}\r\n"
        "// 0102FF\r\n"
        "// 41\r\n"
        "// Kestrin Report Resource End\r\n"
        "class C { }\r\n";
    auto classes = ParseText(text);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_TRUE(classes[0]->HoldsForm);
    EXPECT_EQ(classes[0]->DesignStream, "object F: TForm\r\nCaption = 'x'\r\nend\r\n");
    // The design methods give the design text without asking any server.
    EXPECT_TRUE(classes[1]->HoldsForm);
    // The code lines that begin with a semicolon carry the design, and the two methods are joined
    // in order. "#if 0" and "q" are left out, and of the two bare semicolons where the methods
    // meet one empty line remains.
    EXPECT_EQ(classes[1]->DesignStream, "object G: TForm\r\n\r\nend\r\n");
    // The report goes to B, the last class before the block. Its name is the one in braces with
    // "TLVReport." in front, and the hex digits of the two lines form one run of four bytes.
    ASSERT_EQ(classes[1]->StreamItems.Count(), 1);
    EXPECT_EQ(classes[1]->StreamItems[0].Name, "TLVReport.Sales");
    EXPECT_EQ(classes[1]->StreamItems[0].Data, QByteArray::fromHex("0102FF41"));
    EXPECT_FALSE(classes[2]->HoldsForm);
    EXPECT_TRUE(classes[2]->DesignStream.isEmpty());
}

// The text has no class around it: the last brace closes method M, and the end of the text ends
// the list of members.
TEST(CDLParser, ParseMembersIntoAGivenClass)
{
    TCacheClass target;
    // The name is set before parsing, and the new members take it as their ClassName.
    target.SetName("Sample.Target");
    TCDLParser parser(QByteArray("attribute X { type = %String; }\r\n\r\nmethod M() { code = \r\n{\r\n: q\r\n}\r\n }"),
                      5);
    parser.ParseMembers(target);
    // The target belongs to the caller and is not added to the parser's own classes.
    EXPECT_TRUE(parser.Classes().empty());
    ASSERT_EQ(target.Properties.Count(), 1);
    EXPECT_EQ(target.Properties[0].ClassName, "Sample.Target");
    ASSERT_EQ(target.Methods.Count(), 1);
    EXPECT_EQ(target.Methods[0].Code, QList<QByteArray>{" q"});
}

TEST(CDLParser, EmptyTextAndProgress)
{
    // Neither an empty text nor one of comments alone is an error; both simply give no class.
    EXPECT_TRUE(ParseText(QByteArray()).empty());
    EXPECT_TRUE(ParseText("// only a comment\r\n").empty());

    TCDLParser parser(QByteArray("class A { abstract; }"), 5);
    QList<int> progress;
    parser.OnProgress = [&](const void *sender, const QString &message, int percent, const QByteArray &name) {
        EXPECT_EQ(sender, &parser);
        // The message arrives with its placeholder unfilled and the class name as a separate
        // argument, so the receiver does the formatting.
        EXPECT_EQ(message, QStringLiteral("Importing CDL definition for '%s' class..."));
        EXPECT_EQ(name, "A");
        progress << percent;
    };
    parser.Parse();
    // The share of the 21 characters before each token, reported once the class exists: "{" at
    // 8, "abstract" at 10, ";" at 18, "}" at 20 and the end.
    EXPECT_EQ(progress, (QList<int>{38, 48, 86, 95, 100}));
}

TEST(CDLParser, TypeParametersAndNormalizedText)
{
    struct ParamCase
    {
        QByteArray text;
        QList<QByteArray> lines;
    };
    // A comma separates parameters only outside quotes, so ",a,b" stays one value. An empty quoted
    // value keeps its name and equals sign, and an empty text gives an empty list.
    const QList<ParamCase> params = {
        {"MAXLEN=\"50\",TRUNCATE=\"1\"", {"MAXLEN=50", "TRUNCATE=1"}},
        {"MAXLEN=50", {"MAXLEN=50"}},
        {"X=\"a,b\"\"c\"", {"X=a,b\"c"}},
        {"VALUELIST=\",a,b\",DISPLAYLIST=\"\"", {"VALUELIST=,a,b", "DISPLAYLIST="}},
        {"", {}},
    };
    for (const ParamCase &p : params)
        EXPECT_EQ(TCDLParser::ParseTypeParameters(p.text), p.lines) << p.text.constData();

    struct TextCase
    {
        QByteArray text;
        // Goes in front of a code line that has no colon; a line with a colon is taken as it
        // stands after it.
        QByteArray prefix;
        bool code;
        QByteArray expected;
    };
    // Without the code flag each line is trimmed on both sides. With it, "\t\t: set x=1  " loses
    // the tabs, the colon and the trailing blanks but keeps the blank after the colon. The empty
    // line at the end gets no prefix and stays empty.
    const QList<TextCase> texts = {
        {"  one  \r\n\ttwo\r\n", "", false, "one\r\ntwo\r\n"},
        {"\t\t: set x=1  \r\n\t\t:\r\n\t\tplain\r\n\r\n", " ", true, " set x=1\r\n\r\n plain\r\n\r\n"},
        {"\t:a\r\n", "", true, "a\r\n"},
        {"", " ", true, ""},
    };
    for (const TextCase &t : texts)
        EXPECT_EQ(TCDLParser::NormalizeText(t.text, t.prefix, t.code), t.expected) << t.text.constData();
}

// Values outside the identifier characters are written as strings and so read back unchanged.
TEST(CDLParser, ValuesWithAnyCharactersReadBack)
{
    using namespace testsupport;
    TCacheClass c;
    TSampleClass b(c, "A.B", {With(&Cls::Owner, "some one")});
    b.Parameter("P", {With(&Parm::Constraint, "\"A\",\"B\""), With(&Parm::Flags, "A B"), With(&Parm::Type, "x(y)")});
    // The pointer is used after the writing and parsing below; no other property is added to the
    // class that could move this one.
    const TCacheProperty *pr =
        &b.Property("Q",
                    {With(&Prop::SqlFieldName, "my field"), With(&Prop::SqlComputeOnChange, "(a,b)"),
                     With(&Prop::SqlListType, "delimited"), With(&Prop::SqlListDelimiter, "$c(1)")});
    // Class and key share one statement, so blanks in either must not disturb how it is split.
    b.ForeignKey("F", {With(&FKey::ReferencedClass, "A B"), With(&FKey::ReferencedKey, "K 1")});
    b.Index("I", {With(&Idx::Condition, "{A}=\"x;y\""), With(&Idx::Data, "a b")});
    const TCacheMethod *m = &b.Method("M", {With(&Meth::PublicList, "a, b")});

    TFakeCDLVersions versions({5, 0}, 5);
    TCDLWriter writer(versions);
    TCDLLines lines;
    writer.SaveToCDL(c, lines);
    QStringList messages;
    auto classes = ParseText(TCDLWriter::LinesToText(lines), &messages);
    // A value that fell apart into separate words could be taken for unknown keys, which only
    // cause warnings, so the list has to be empty as well.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(classes.size(), 1u);
    const TCacheClass &r = *classes.front();
    EXPECT_EQ(r.Owner, c.Owner);
    EXPECT_TRUE(r.Parameters == c.Parameters);
    ASSERT_EQ(r.Properties.Count(), 1);
    EXPECT_EQ(r.Properties[0].SqlFieldName, pr->SqlFieldName);
    EXPECT_EQ(r.Properties[0].SqlComputeOnChange, pr->SqlComputeOnChange);
    EXPECT_EQ(r.Properties[0].SqlListDelimiter, pr->SqlListDelimiter);
    // Nothing of the property's SQL settings may end up among its type parameters.
    EXPECT_TRUE(r.Properties[0].Parameters.isEmpty());
    EXPECT_TRUE(r.ForeignKeys == c.ForeignKeys);
    EXPECT_TRUE(r.Indices == c.Indices);
    ASSERT_EQ(r.Methods.Count(), 1);
    EXPECT_EQ(r.Methods[0].PublicList, m->PublicList);
}
