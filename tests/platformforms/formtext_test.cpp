/*
 * Checks the text form of a form against fixture files and against values built in code. The
 * reader turns text into an object tree and keeps the spelling of each value beside it; the writer
 * uses that spelling where there is one and lays the value out itself where there is not.
 * ForgetSource therefore lets one test cover both paths. Others send the tree through the binary
 * form and back, compare RelaidLines with the full read and write, and check that broken or too
 * deeply nested text is refused with a message that helps to find it.
 */
#include "platform/forms/binaryform.h"
#include "platform/forms/formtext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A file that cannot be opened fails the running test but does not stop it; the caller then gets
// an empty array, which the reader refuses as text without an identifier.
QByteArray Fixture(const QString &name)
{
    QFile f(QStringLiteral(KESTRIN_FIXTURES "/forms/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Gives bare file names without their directory, which Fixture puts in front again.
QStringList FormFixtures()
{
    return QDir(QStringLiteral(KESTRIN_FIXTURES "/forms")).entryList({QStringLiteral("*.txt")}, QDir::Files);
}

// Drops what the text reader kept of its source, so that the writer lays every value out itself.
void ForgetSource(TFormObject &o)
{
    for (TFormProperty &p : o.Properties)
        p.Source.clear();
    for (TFormObject &c : o.Children)
        ForgetSource(c);
}

// Google Test prints a std::string as readable text when a comparison fails, which makes a
// difference in a long form easy to find.
std::string S(const QByteArray &bytes) { return bytes.toStdString(); }

// Wraps a single value in the smallest form that can hold it, as property V of an object A.
TFormObject ReadOne(const QByteArray &value)
{
    return TFormText::Read("object A: TB\r\n  V = " + value + "\r\nend\r\n");
}

TEST(FormText, EveryFixtureReadsAndWritesBackByteForByte)
{
    // Without this check a missing or empty fixture directory would let the loop pass without
    // testing anything.
    ASSERT_GE(FormFixtures().size(), 10);
    for (const QString &name : FormFixtures()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray text = Fixture(name);
        TFormObject form = TFormText::Read(text);
        EXPECT_EQ(S(TFormText::Write(form)), S(text));
        // The fixtures are in the writer's own layout, so laying the values out anew changes
        // nothing either.
        ForgetSource(form);
        EXPECT_EQ(S(TFormText::Write(form)), S(text));
    }
}

// RelaidLines gives the lines of the text written back, for the fixtures (in the writer's layout,
// binary data among them) and for a text the writer lays out anew.
TEST(FormText, RelaidLinesAreTheLinesOfTheTextWrittenBack)
{
    ASSERT_GE(FormFixtures().size(), 10);
    // Differs from the writer's layout on purpose: bare line feeds, odd indentation and binary
    // digits broken at uneven places.
    QList<QByteArray> texts = {"object A: TB\n   Glyph.Data = {\n      0A0B0C\n        0D}\n    Tag = 1\n end\n"};
    for (const QString &name : FormFixtures())
        texts << Fixture(name);
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        QByteArray joined;
        // The lines come without their ends, so each gets the line break that the writer uses.
        for (const QByteArray &line : TFormText::RelaidLines(text))
            joined += line + "\r\n";
        EXPECT_EQ(S(joined), S(TFormText::Write(TFormText::Read(text))));
    }
    // G is not a hex digit, and the next text has three digits, which leaves half a byte. Both
    // must be refused here as they are by the full reader.
    EXPECT_THROW(TFormText::RelaidLines("object A: TB\r\n  Glyph.Data = {0A0G}\r\nend\r\n"), EFormError);
    EXPECT_THROW(TFormText::RelaidLines("object A: TB\r\n  Glyph.Data = {0A0}\r\nend\r\n"), EFormError);
}

// Habits of form files written elsewhere are kept when a form is read and written unchanged: a
// long string whose property line ends with a blank, and the pieces of a long item of a string
// list standing deeper than the items, after an item line of blanks. Written one level deeper,
// the lines keep their layout relative to the property.
TEST(FormText, ContinuedStringsKeepTheLayoutTheyWereReadWith)
{
    const struct
    {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"blank after the equals sign",
         "object A: TB\r\n  Hint = \r\n    'The first piece of a hint ' +\r\n    'and its second'\r\nend\r\n"},
        {"no blank after the equals sign", "object A: TB\r\n  Hint =\r\n    'One ' +\r\n    'two'\r\nend\r\n"},
        {"long item of a list",
         "object A: TB\r\n  Lines.Strings = (\r\n    'short'\r\n    \r\n      'a long item in its first piece ' +\r\n"
         "      'and its second'\r\n    'last')\r\nend\r\n"},
        // The line of blanks is the least indented line of a list of long items alone.
        {"list of long items alone",
         "object A: TB\r\n  Lines.Strings = (\r\n    \r\n      'the first piece of the only item ' +\r\n"
         "      'and its second')\r\nend\r\n"},
        // A line of blanks that heads no long item is no part of the layout and keeps its blanks.
        {"stray line of blanks", "object A: TB\r\n  Lines.Strings = (\r\n  \r\n    'a'\r\n    'b')\r\nend\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TFormObject form = TFormText::Read(c.text);
        EXPECT_EQ(S(TFormText::Write(form)), S(c.text));
        // Puts the form into an outer object, so that every line has to move two blanks to the
        // right while the layout within each value stays as it was.
        TFormObject outer = TFormText::Read("object Z: TB\r\nend\r\n");
        outer.Children.append(form);
        QByteArray deeper = "object Z: TB\r\n";
        // Splitting at the line feed leaves the carriage return on each piece, so adding the line
        // feed back restores the line end. The text ends in a line feed, which gives a last empty
        // piece that is skipped.
        for (const QByteArray &line : c.text.split('\n'))
            if (!line.isEmpty())
                deeper += (line == "\r" ? QByteArray() : "  ") + line + '\n';
        deeper += "end\r\n";
        EXPECT_EQ(S(TFormText::Write(outer)), S(deeper));
    }
}

// Every list the writer lays out reads back as the same value and, written again as read, gives
// the same text: a long string item goes after a line of blanks, every other item (an empty or
// short string, a list, binary data) as it is, at any depth.
TEST(FormText, EveryListLaidOutByTheWriterReadsBack)
{
    // Builds a list value directly, so that no source spelling is attached and the writer has to
    // lay it out.
    const auto list = [](std::initializer_list<TFormValue> items) {
        TFormValue v;
        v.Type = TFormValueType::fvList;
        v.Items = items;
        return v;
    };
    const TFormValue empty = TFormValue::String(""), shortItem = TFormValue::String("short");
    // The writer breaks strings into pieces of 64 characters, so 100 letters become one piece of
    // 64 and one of 36, joined by a plus sign. That makes this a long item.
    const TFormValue longItem = TFormValue::String(QByteArray(100, 'a'));
    const struct
    {
        const char *name;
        TFormValue value;
    } cases[] = {
        {"empty and short items", list({empty, shortItem})},
        {"long items among short ones", list({shortItem, longItem, empty, longItem})},
        {"long items alone", list({longItem, longItem})},
        {"a list of one empty string", list({list({empty})})},
        {"a list holding a long item", list({list({shortItem, longItem}), longItem})},
        {"binary data over several lines", list({TFormValue::Binary(QByteArray(40, '\x01')), longItem})},
        {"an empty list", list({list({}), empty})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFormObject form = TFormText::Read("object Form1: TForm1\r\n  object Panel1: CPanel\r\n"
                                           "    object Memo1: CMemo\r\n    end\r\n  end\r\nend\r\n");
        // The memo is inside a panel inside the form, so its properties stand six blanks in. An
        // indentation counted from the start of the line instead of from the property would show
        // up here.
        form.Children[0].Children[0].SetProperty("Lines.Strings", c.value);
        const QByteArray text = TFormText::Write(form);
        TFormObject back;
        ASSERT_NO_THROW(back = TFormText::Read(text)) << text.constData();
        EXPECT_EQ(back, form) << text.constData();
        // The second write uses the spelling kept by the reader, so this compares the writer's own
        // layout with the layout as it was read.
        EXPECT_EQ(S(TFormText::Write(back)), S(text));
    }

    // A list holding one empty string, read from the binary form: the inner list's bracket keeps
    // its line, and the empty string its place on the next one.
    const QByteArray binary("TPF0\x06TForm1\x05"
                            "Form1\x07"
                            "Caption\x01\x01\x06\x00\x00\x00\x00\x00",
                            33);
    // The two 01 tags after Caption open the outer and the inner list, and 06 00 is the empty
    // string. The four zero bytes left close the inner list, the outer list, the properties and
    // the children. The literal is split before Form1 and Caption because F and C are hex digits
    // and would be taken into the escape.
    const TFormObject form = TBinaryForm::Read(binary);
    ASSERT_EQ(form.Property("Caption")->Value, list({list({empty})}));
    const QByteArray text = TFormText::Write(form);
    EXPECT_EQ(S(text), "object Form1: TForm1\r\n  Caption = (\r\n    (\r\n    ''))\r\nend\r\n");
    EXPECT_EQ(TFormText::Read(text), form);
}

TEST(FormText, TextToBinaryToTextAndBinaryToTextToBinaryAreEqual)
{
    for (const QString &name : FormFixtures()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray text = Fixture(name);
        const TFormObject form = TFormText::Read(text);
        const QByteArray binary = TBinaryForm::Write(form);
        const TFormObject fromBinary = TBinaryForm::Read(binary);
        // Only the tree read from text has spellings attached, so equality must rest on the values
        // and not on how they were written.
        EXPECT_EQ(fromBinary, form);
        EXPECT_EQ(S(TFormText::Write(fromBinary)), S(text));
        // Closes the circle from the other side: binary to text to binary gives the same bytes,
        // which also shows that integer widths and string kinds are not lost in the text.
        EXPECT_EQ(TBinaryForm::Write(TFormText::Read(TFormText::Write(fromBinary))).toHex().toStdString(),
                  binary.toHex().toStdString());
    }
}

TEST(FormText, ValuesReadAsTheirKinds)
{
    const TFormObject ints = TFormText::Read(Fixture(QStringLiteral("integers.txt")));
    EXPECT_EQ(ints.Property("Left")->Value.Int, -8);
    // One below the 16-bit minimum of -32768, so it is the first negative number to need four
    // bytes.
    EXPECT_EQ(ints.Property("Height")->Value.Int, -32769);
    EXPECT_EQ(ints.Property("HelpContext")->Value.Type, TFormValueType::fvInt64);
    // Above the 32-bit maximum of 2147483647, hence the type of its own checked in the line
    // before.
    EXPECT_EQ(ints.Property("HelpContext")->Value.Int, 5000000000LL);

    const TFormObject floats = TFormText::Read(Fixture(QStringLiteral("floats.txt")));
    EXPECT_EQ(floats.Property("Zoom")->Value.Float, 1.5L);
    EXPECT_EQ(floats.Property("Scale")->Value.Type, TFormValueType::fvSingle);
    EXPECT_EQ(floats.Property("Price")->Value.Type, TFormValueType::fvCurrency);
    // Currency is held as a whole number of ten-thousandths: 12.5 becomes 125000, and the -1 of
    // Refund below is -0.0001.
    EXPECT_EQ(floats.Property("Price")->Value.Int, 125000);
    EXPECT_EQ(floats.Property("Refund")->Value.Int, -1);
    EXPECT_EQ(floats.Property("Created")->Value.Type, TFormValueType::fvDate);

    const TFormObject strings = TFormText::Read(Fixture(QStringLiteral("strings.txt")));
    // A quote inside a string is written doubled, and the reader has to turn each pair back into
    // one.
    EXPECT_EQ(strings.Property("Hint")->Value.StringBytes(), "It's 'quoted'");
    EXPECT_EQ(strings.Property("Empty")->Value.StringBytes(), "");
    EXPECT_EQ(strings.Property("Lines")->Value.StringBytes(), "Line1\r\nLine2");
    // Code-page bytes and #n runs name the same characters.
    EXPECT_EQ(strings.Property("Local")->Value.StringBytes().left(6), strings.Property("Coded")->Value.StringBytes());

    const TFormObject lists = TFormText::Read(Fixture(QStringLiteral("stringlists.txt")));
    const TFormValue &items = lists.Property("Items.Strings")->Value;
    // The count has to be right before the items are reached by index.
    ASSERT_EQ(items.Items.size(), 4);
    EXPECT_EQ(items.Items[1].StringBytes(), "It's second");
    EXPECT_EQ(items.Items[3].StringBytes(), "Line\r\nbreak");

    const TFormObject longs = TFormText::Read(Fixture(QStringLiteral("longstrings.txt")));
    // A long string stands in pieces joined by plus signs; finding the end of the last piece shows
    // that the joining did not stop early.
    EXPECT_TRUE(longs.Property("Hint")->Value.StringBytes().endsWith("next one, and a third."));

    const TFormObject coll = TFormText::Read(Fixture(QStringLiteral("collections.txt")));
    const TFormValue &columns = coll.Property("Columns")->Value;
    ASSERT_EQ(columns.CollectionItems.size(), 2);
    // Items of a collection have properties but no name of their own, so they are reached by
    // position. A dotted name stays one property here too.
    EXPECT_EQ(columns.CollectionItems[1].Properties[2].Name, "Title.Font.Style");
    EXPECT_EQ(columns.CollectionItems[1].Properties[3].Value.Int, 80);

    const TFormObject bin = TFormText::Read(Fixture(QStringLiteral("binary-multiline.txt")));
    const QByteArray data = bin.Property("Picture.Data")->Value.Text;
    ASSERT_EQ(data.size(), 256);
    // The cast matters because char may be signed, in which case the byte FF would compare as -1
    // and not as 255.
    EXPECT_EQ(quint8(data[255]), 255);
    EXPECT_EQ(TFormText::Read(Fixture(QStringLiteral("binary-oneline.txt"))).Property("Picture.Data")->Value.Text,
              QByteArray("\x0A\x0B\x0C\x0D"));
}

TEST(FormText, NotebookPagesAreUnnamedBlocksThreeLevelsDown)
{
    const TFormObject form = TFormText::Read(Fixture(QStringLiteral("nesting.txt")));
    const TFormObject *notebook = form.Find("Notebook1");
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->Children.size(), 3);
    // A page has a class but no name, so it cannot be found with Find and is reached only through
    // the notebook's children.
    for (const TFormObject &page : notebook->Children) {
        EXPECT_EQ(page.ClassName, "TPage");
        EXPECT_TRUE(page.Name.isEmpty());
    }
    EXPECT_EQ(notebook->Children[2].Children[0].Name, "Button1");
    // Find searches through the unnamed pages as well, and an event handler is held as the plain
    // name of its method.
    EXPECT_EQ(form.Find("Button1")->Property("OnClick")->Value.Text, "Button1Click");
}

TEST(FormText, HeaderFormsAndOtherSpellings)
{
    const TFormObject o = TFormText::Read("inherited Form2: TForm2 [3]\r\n"
                                          "  Left = $FF\r\n"
                                          "  Mask = $FFFFFFFF\r\n"
                                          "  inline Frame1: TFrame1\r\n"
                                          "  end\r\n"
                                          "end\r\n");
    // The word in front and the position in brackets set separate flags, so one header can carry
    // both.
    EXPECT_EQ(o.Flags, TFormObject::ffInherited | TFormObject::ffChildPos);
    EXPECT_EQ(o.ChildPos, 3);
    EXPECT_EQ(o.Property("Left")->Value.Int, 255);
    // Eight hex digits are taken as a 32-bit pattern, so $FFFFFFFF is -1 and not 4294967295. The
    // shorter $FF stays 255.
    EXPECT_EQ(o.Property("Mask")->Value.Int, -1);
    EXPECT_EQ(o.Children[0].Flags, TFormObject::ffInline);
    // The writer keeps the header and, for values it read, their spelling.
    EXPECT_EQ(S(TFormText::Write(o)),
              "inherited Form2: TForm2 [3]\r\n"
              "  Left = $FF\r\n"
              "  Mask = $FFFFFFFF\r\n"
              "  inline Frame1: TFrame1\r\n"
              "  end\r\n"
              "end\r\n");
    // The binary form has no place for the hex spelling, yet the trees are equal, since only the
    // numbers are compared.
    EXPECT_EQ(TBinaryForm::Read(TBinaryForm::Write(o)), o);
    EXPECT_EQ(TFormText::FormClassName("object Form1: TForm1\r\n  Left = 0\r\nend\r\n"), "TForm1");
    // A header without a colon holds a class and no name; for it the function gives an empty
    // result and not the class.
    EXPECT_EQ(TFormText::FormClassName("object TPage\r\nend\r\n"), "");
}

TEST(FormText, ValuesSetInCodeAreLaidOutByTheWriter)
{
    TFormObject o;
    o.ClassName = "TForm1";
    o.Name = "Form1";
    QByteArray text(150, 'x');
    // The quote falls into the second piece, since the first takes characters 0 to 63. The first
    // piece is therefore plain, and the doubled quote is tested by the read at the end.
    text[70] = '\'';
    o.SetProperty("Hint", TFormValue::String(text));
    o.SetProperty("Data", TFormValue::Binary(QByteArray(40, '\x01')));
    const QByteArray written = TFormText::Write(o);
    EXPECT_TRUE(written.contains("  Hint =\r\n    '" + QByteArray(64, 'x') + "' +\r\n")) << written.constData();
    // 40 bytes make 80 digits: a full line of 64 digits, or 32 bytes, and then the 16 digits of
    // the other 8 bytes with the closing brace right behind them.
    EXPECT_TRUE(written.contains("  Data = {\r\n    " + QByteArray(64, '0').replace("00", "01")
                                 + "\r\n    0101010101010101}\r\n"))
        << written.constData();
    EXPECT_EQ(TFormText::Read(written).Property("Hint")->Value.StringBytes(), text);
}

TEST(FormText, BrokenTextIsRefusedWithItsLine)
{
    struct Case
    {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"", "line 1: identifier expected"},
        {"object Form1: TForm1\r\n  Left = 1\r\n", "line 3: 'end' expected"},
        {"object Form1: TForm1\r\n  Left 1\r\nend\r\n", "line 2: '=' expected"},
        {"object Form1: TForm1\r\n  Caption = 'open\r\nend\r\n", "line 2: unterminated string"},
        {"object Form1: TForm1\r\n  Data = {0A0}\r\nend\r\n", "line 2: invalid binary value"},
        {"object Form1: TForm1\r\n  Data = {0AZZ}\r\nend\r\n", "line 2: invalid binary value"},
        {"object Form1: TForm1\r\n  Data = {\r\n    0A0B\r\n    0C0Z}\r\nend\r\n", "line 4: invalid binary value"},
        {"object Form1: TForm1\r\n  Data = {\r\n    0A0B\r\n    0C0}\r\nend\r\n", "line 4: invalid binary value"},
        {"object Form1: TForm1\r\n  Data = {0A0B\r\n", "'}' expected"},
        {"object Form1: TForm1\r\n  S = [a, b\r\nend\r\n", "',' or ']' expected"},
        {"object Form1: TForm1\r\n  L = ('a'\r\n", "')' expected"},
        {"object Form1: TForm1\r\n  C = <\r\n    thing\r\n  end>\r\nend\r\n", "line 3: 'item' expected"},
        {"object Form1: TForm1\r\n  N = 12abc\r\nend\r\n", "invalid number"},
        {"object Form1: TForm1\r\n  N = 99999999999999999999\r\nend\r\n", "is not a valid integer value"},
        {"object Form1: TForm1\r\n  S = 'a' +\r\nend\r\n", "string expected"},
        {"object Form1: TForm1\r\n  S = #99999999\r\nend\r\n", "is not a valid integer value"},
        {"object Form1: TForm1\r\nend\r\nobject Form2: TForm2\r\nend\r\n", "line 3: end of text expected"},
        {"object Form1: TForm1\r\n  object A: TA\r\n  end\r\n  Left = 1\r\nend\r\n", "line 4: 'end' expected"},
    };
    // Relaying a text reads it too, and refuses it alike.
    const std::pair<const char *, std::function<void(const QByteArray &)>> readers[] = {
        {"read", [](const QByteArray &text) { TFormText::Read(text); }},
        {"relaid", [](const QByteArray &text) { TFormText::RelaidLines(text); }}};
    // Runs each text through both functions, so a fault that only one of them notices shows up
    // with its name in the trace.
    for (const auto &[reader, read] : readers)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(reader) + ": " + c.text);
            try {
                read(c.text);
                // Reached only when nothing was thrown; without it, broken text that was accepted
                // would pass unnoticed.
                ADD_FAILURE() << "read";
            } catch (const EFormError &e) {
                EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            }
        }
}

TEST(FormText, NestingIsCappedForObjectsAndValues)
{
    // Opens one object more than the cap allows, each inside the one before. The matching number
    // of ends makes the text complete, so the depth is the only reason left to refuse it.
    QByteArray objects;
    for (int i = 0; i < FormMaxDepth + 1; ++i)
        objects += "object A" + QByteArray::number(i) + ": TPanel\r\n";
    for (int i = 0; i < FormMaxDepth + 1; ++i)
        objects += "end\r\n";
    EXPECT_THROW(TFormText::Read(objects), EFormError);

    // The brackets are balanced for the same reason; here the depth is that of lists within a
    // single value.
    const QByteArray lists = QByteArray(FormMaxDepth + 1, '(') + QByteArray(FormMaxDepth + 1, ')');
    EXPECT_THROW(ReadOne(lists), EFormError);
    // Within the cap it reads.
    EXPECT_NO_THROW(ReadOne(QByteArray(8, '(') + QByteArray(8, ')')));
}

TEST(FormText, WideAndCodePageCharactersKeepTheirSpelling)
{
    // #n runs above 127 make a wide string in the binary form; the text writes them as runs again.
    for (const QByteArray &value : {QByteArray("#1044#1072"), QByteArray("'Да'"), QByteArray("'ok'#13#10#1044")}) {
        SCOPED_TRACE(value.constData());
        TFormObject o = ReadOne(value);
        // Leaves only the decoded value in the tree, so the spelling found at the end cannot come
        // from the text that was read.
        ForgetSource(o);
        const TFormObject back = TBinaryForm::Read(TBinaryForm::Write(o));
        EXPECT_EQ(back, o);
        // 1044 does not fit in a byte and has to come back as a run, while the quoted letters are
        // code-page bytes and have to come back in quotes. The binary form must therefore keep the
        // two kinds of string apart.
        EXPECT_TRUE(TFormText::Write(back).contains("V = " + value + "\r\n")) << TFormText::Write(back).constData();
    }
}

} // namespace
