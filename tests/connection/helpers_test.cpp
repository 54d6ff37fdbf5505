/*
 * Checks the small conversion and text functions around the connection: quoting, file and class
 * names, day-count dates, masks, regular expressions, hex lines, version strings and running
 * programs. Tables of inputs and expected results drive much of it, with the failing row named in
 * the message or by SCOPED_TRACE. Inverse pairs such as quoting and hex lines are checked both
 * ways from one row. Masks and dates also get random inputs from fixed seeds, so a failure
 * repeats. The version test changes application-wide Qt settings and puts them back, and the
 * command tests need system programs such as echo, cat and sh.
 */
#include "connection/classnames.h"
#include "connection/environment.h"
#include "connection/hexlines.h"
#include "connection/horolog.h"
#include "connection/objectscriptstring.h"
#include "connection/routinefiles.h"
#include "connection/textfunctions.h"
#include "connection/textmatching.h"
#include "listcodec/tolvanerror.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

TEST(Helpers, QuotingForObjectScript)
{
    struct Case
    {
        QByteArray text, doubled;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"\"\"", "\"\"\"\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DoubleQuotes(c.text), c.doubled) << c.text.constData();
        EXPECT_EQ(UndoubleQuotes(c.doubled), c.text) << c.doubled.constData();
    }
    // A quoted name loses its quotes; four quotes in a row become two; a lone quote is dropped.
    EXPECT_EQ(UndoubleQuotes("\"Sample Name\""), "Sample Name");
    EXPECT_EQ(UndoubleQuotes("a\"\"\"\"b"), "a\"\"b");
    EXPECT_EQ(UndoubleQuotes("a\"b\""), "ab");

    struct Literal
    {
        QByteArray text, literal;
    };
    // CR and LF leave the quoted text and are joined to it as $c codes. The pair CR LF shares one
    // $c(13,10), while LF CR becomes two calls with an empty literal between them. The result
    // starts and ends with a literal even where that literal is empty.
    const Literal literals[] = {
        {"", "\"\""},
        {"a\"b", "\"a\"\"b\""},
        {"one\r\ntwo", "\"one\"_$c(13,10)_\"two\""},
        {"a\rb\nc", "\"a\"_$c(13)_\"b\"_$c(10)_\"c\""},
        {"\n\r", "\"\"_$c(10)_\"\"_$c(13)_\"\""},
    };
    for (const Literal &l : literals)
        EXPECT_EQ(ObjectScriptString(l.text), l.literal) << l.text.toHex().constData();
}

TEST(Helpers, TextHelpers)
{
    struct Case
    {
        QByteArray text, afterLastDot, stripped, withoutExt, fileName;
    };
    // StripExtension cuts at the last dot wherever it stands, even in a folder name, while
    // NameWithoutExt ignores a dot before the last path separator. A bare name without a dot gives
    // an empty NameWithoutExt, so "abc" does not come back as itself. GetFileName also cuts after
    // a drive colon.
    const Case cases[] = {
        {"a.b.c", "c", "a.b", "a.b", "a.b.c"},
        {"abc", "abc", "abc", "", "abc"},
        {"abc.", "", "abc", "abc", "abc."},
        {"C:\\dir.x\\file", "x\\file", "C:\\dir", "C:\\dir.x\\file", "file"},
        {"C:\\dir\\ROUT.MAC", "MAC", "C:\\dir\\ROUT", "C:\\dir\\ROUT", "ROUT.MAC"},
        {"c:name.ext", "ext", "c:name", "c:name", "name.ext"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        EXPECT_EQ(TextAfterLast(c.text, '.'), c.afterLastDot);
        EXPECT_EQ(StripExtension(c.text), c.stripped);
        EXPECT_EQ(NameWithoutExt(c.text), c.withoutExt);
        EXPECT_EQ(GetFileName(c.text), c.fileName);
        // File names as QString take the same rules.
        const QString s = QString::fromLatin1(c.text);
        EXPECT_EQ(TextAfterLast(s, QChar('.')), QString::fromLatin1(c.afterLastDot));
        EXPECT_EQ(StripExtension(s), QString::fromLatin1(c.stripped));
        EXPECT_EQ(NameWithoutExt(s), QString::fromLatin1(c.withoutExt));
        EXPECT_EQ(GetFileName(s), QString::fromLatin1(c.fileName));
    }

    struct Replace
    {
        QByteArray text, find, replacement, result;
    };
    const Replace replaces[] = {
        {"aaa", "aa", "b", "ba"}, // left to right
        {"aXa", "a", "aa", "aaXaa"}, // the replacement is not scanned again
        {"abc", "", "x", "abc"}, // an empty find changes nothing
        {"", "a", "b", ""},
    };
    for (const Replace &r : replaces)
        EXPECT_EQ(ReplaceAll(r.text, r.find, r.replacement), r.result) << r.text.constData();
    EXPECT_EQ(ReplaceChar("a.b.c", '.', ' '), "a b c");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', 0), "");
    // A negative count is taken as zero.
    EXPECT_EQ(RepeatChar('-', -2), "");

    // TruncateAtComma changes its argument in place and leaves a text without a comma alone.
    QByteArray t = "Name,Type,Other";
    TruncateAtComma(t);
    EXPECT_EQ(t, "Name");
    t = "NoComma";
    TruncateAtComma(t);
    EXPECT_EQ(t, "NoComma");

    const QList<QByteArray> items = {"Alpha", "beta"};
    EXPECT_TRUE(AnyItemStartsWith(items, "Al"));
    EXPECT_TRUE(AnyItemStartsWith(items, "beta"));
    EXPECT_FALSE(AnyItemStartsWith(items, "Be")); // case-sensitive
    // An empty prefix matches nothing here, unlike QByteArray::startsWith, which accepts it for
    // any text.
    EXPECT_FALSE(AnyItemStartsWith(items, ""));
    EXPECT_TRUE(AnyItemStartsWith(QStringList{"x", "yz"}, QStringLiteral("y")));
    EXPECT_FALSE(AnyItemStartsWith(QStringList{"x"}, QString()));
}

TEST(Helpers, InsertThousandSeparators)
{
    struct Case
    {
        const char *text, *thousand, *decimal;
        const char *result;
    };
    // Groups of three are counted leftwards from the decimal separator, the exponent letter or the
    // end of the text, and a sign is not counted as a digit. So "-1234567.89" splits its seven
    // digits as 1, 234 and 567, and "1234E5" groups only the 1234.
    const Case cases[] = {
        {"-1234567.89", ",", ".", "-1,234,567.89"},
        {"123", ",", ".", "123"},
        {"1234E5", ",", ".", "1,234E5"},
        {"1234e5", ",", ".", "1,234e5"},
        {"+123456", " ", ".", "+123 456"},
        {"1234567,5", ".", ",", "1.234.567,5"},
        {"1234.5678", ",", ".", "1,234.5678"}, // the fraction is kept as it is
        {"", ",", ".", ""},
        {"-", ",", ".", "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsertThousandSeparators(c.text, true, c.thousand, c.decimal), QString(c.result)) << c.text;
    // With the flag off the text comes back ungrouped.
    EXPECT_EQ(InsertThousandSeparators("1234567.8", false, ",", "."), QStringLiteral("1234567.8"));
}

TEST(Helpers, ClassNamesByServerVersion)
{
    struct Full
    {
        QByteArray name;
        int version;
        QByteArray result;
    };
    // In the rows for versions 4 and 5 a bare name gains a package: %Library for a name with a
    // percent sign, User for the others. Version 3 goes the other way and keeps only the last
    // part, so "A.B.C" becomes "C", but "%Library.String" keeps its percent sign as "%String".
    const Full full[] = {
        {"%String", 5, "%Library.String"},
        {"Person", 4, "User.Person"},
        {"Sample.Person", 4, "Sample.Person"},
        {"%Library.String", 3, "%String"},
        {"Sample.Person", 3, "Person"},
        {"A.B.C", 3, "C"},
        {"Person", 3, "Person"},
        {"", 3, ""},
        {"", 5, ""},
    };
    for (const Full &f : full)
        EXPECT_EQ(FullClassName(f.name, f.version), f.result) << f.name.constData() << " v" << f.version;

    struct Qualify
    {
        QByteArray name;
        int version;
        QByteArray package, result;
    };
    // The given package is used only for a bare name without a percent sign; when it is empty,
    // User takes its place. An empty name stays empty instead of becoming a package with a
    // dangling dot.
    const Qualify qualify[] = {
        {"Person", 5, "Sample", "Sample.Person"},
        {"Person", 5, "", "User.Person"},
        {"Other.Person", 5, "Sample", "Other.Person"},
        {"%String", 5, "Sample", "%Library.String"},
        {"Person", 3, "Sample", "Person"},
        {"", 5, "Sample", ""},
    };
    for (const Qualify &q : qualify)
        EXPECT_EQ(QualifyClassName(q.name, q.version, q.package), q.result) << q.name.constData();

    // The separator depends on the version: a dot for 3, a colon for 4 and 5.
    EXPECT_EQ(JoinNames({"Sample.Person", "Name"}, 3), "Sample.Person.Name");
    EXPECT_EQ(JoinNames({"Sample.Person", "Name"}, 4), "Sample.Person:Name");
    // A separator comes only once the result is non-empty.
    EXPECT_EQ(JoinNames({"", "A", "", "B"}, 5), "A::B");
    EXPECT_EQ(JoinNames({}, 5), "");
}

TEST(Helpers, HorologConversion)
{
    struct Case
    {
        TDateTime value;
        QByteArray horolog;
    };
    // Day 0 of TDateTime is horolog day 21548, and the fraction times 86400 gives the seconds. For
    // -0.25 the day is rounded down to -1, which gives 21547, and the remaining 0.75 of a day is
    // 64800 seconds.
    const Case cases[] = {
        {0.5, "21548,43200"},   {36526, "58074,0"}, // 1 January 2000, midnight
        {0, "21548,0"},         {1.0 / 86400, "21548,1"},
        {-0.25, "21547,64800"}, // before day 0: a positive second count in the day before
        {-21548, "0,0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateTimeToHorolog(c.value), c.horolog) << c.value;
        EXPECT_DOUBLE_EQ(HorologTextToDateTime(c.horolog), c.value) << c.horolog.constData();
    }
    // A missing or unreadable time counts as midnight. An unreadable day counts as horolog day 0,
    // which is -21548 as a TDateTime, and a valid time beside it is still added.
    EXPECT_DOUBLE_EQ(HorologTextToDateTime("58074"), 36526);
    EXPECT_DOUBLE_EQ(HorologToDateTime("58074", "x1"), 36526);
    EXPECT_DOUBLE_EQ(HorologToDateTime("abc", "43200"), 0.5 - 21548);

    // Within half a second of midnight the time rounds to the next day, never to 86400.
    EXPECT_EQ(DateTimeToHorolog(36526 + 86399.6 / 86400), "58075,0");
    // 1e-7 of a day is about 9 milliseconds, so the seconds of day 21547 round up to 86400 and
    // carry into 21548.
    EXPECT_EQ(DateTimeToHorolog(-1e-7), "21548,0");

    QRandomGenerator random(7);
    for (int i = 0; i < 2000; ++i) {
        // Values run from -30000 to 80000, so some fall before horolog day 0 and have a negative
        // day number; their seconds must still lie between 0 and 86399.
        const TDateTime value = -30000.0 + random.generateDouble() * 110000.0;
        const QByteArray h = DateTimeToHorolog(value);
        const QList<QByteArray> parts = h.split(',');
        ASSERT_EQ(parts.size(), 2) << h.constData();
        const qint64 seconds = parts[1].toLongLong();
        ASSERT_TRUE(seconds >= 0 && seconds < 86400) << value << " -> " << h.constData();
        // Rounding to whole seconds moves a value by at most half a second; the extra 1e-9 allows
        // for floating-point error.
        ASSERT_NEAR(HorologTextToDateTime(h), value, 0.5 / 86400 + 1e-9) << h.constData();
    }
}

TEST(Helpers, DateTimeAndQDateTime)
{
    const QDateTime y2k = DateTimeToQDateTime(36526.75);
    EXPECT_EQ(y2k.date(), QDate(2000, 1, 1));
    EXPECT_EQ(y2k.time(), QTime(18, 0));
    // Negative values run straight through zero: a quarter of a day before 30 December 1899 is
    // 18:00 on the 29th, not a time on the 30th.
    EXPECT_EQ(DateTimeToQDateTime(-0.25), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), 0.5);
    // A tenth of a millisecond before midnight rounds up and must carry into the next date.
    EXPECT_EQ(DateTimeToQDateTime(1 - 0.0001 / 86400), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 59, 500));
    // Near day 45000 neighbouring doubles lie less than a microsecond apart, so milliseconds
    // survive the round trip as long as the conversion rounds to the nearest one.
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(t)), t);
}

namespace {

// The matching rule written out step by step, as a reference for the table-driven matcher.
bool referenceMask(QByteArray t, QByteArray m)
{
    while (!t.isEmpty() && !m.isEmpty()) {
        const char c = m[0];
        if (c == '?') {
            t.remove(0, 1);
            m.remove(0, 1);
        } else if (c == '*') {
            m.remove(0, 1);
            // The star first takes nothing, then one more character each time until the rest of
            // the mask fits. Trying each split by recursion grows very fast with the number of
            // stars, so this function is only for short inputs.
            while (!referenceMask(t, m) && !t.isEmpty())
                t.remove(0, 1);
        } else if (c == t[0]) {
            t.remove(0, 1);
            m.remove(0, 1);
        } else {
            // Emptying the text ends the loop. The mask still begins with an ordinary character,
            // so the return below gives false.
            t.clear();
        }
    }
    // Once the text has run out, one remaining star is accepted but two are not. That is why "a"
    // fails against "a**" while "abc" matches: there the first star can take nothing and the
    // second takes "bc".
    return (t.isEmpty() && m.isEmpty()) || m == "*";
}

} // namespace

TEST(Helpers, MatchMask)
{
    struct Case
    {
        QByteArray text, mask;
        bool caseSensitive, result;
    };
    // A question mark needs exactly one character, so "?*?" needs at least two. In "R*?.INT" the
    // star has to give back the "1" of "Routine1" for the question mark.
    const Case cases[] = {
        {"ABC.MAC", "*.MAC", true, true},
        {"abc.mac", "*.MAC", true, false},
        {"abc.mac", "*.MAC", false, true},
        {"", "*", true, true},
        {"", "**", true, false},
        {"", "", true, true},
        {"a", "", true, false},
        {"ab", "a?", true, true},
        {"a", "a?", true, false},
        {"abc", "a*", true, true},
        {"abc", "a**", true, true},
        {"a", "a**", true, false},
        {"abcbc", "*bc", true, true},
        {"abcbd", "*bc", true, false},
        {"ab", "?*?", true, true},
        {"Routine1.INT", "R*?.INT", true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchMask(c.text, c.mask, c.caseSensitive), c.result)
            << "'" << c.text.constData() << "' ~ '" << c.mask.constData() << "'";

    // Many stars stay fast: the matcher does not search every split.
    EXPECT_FALSE(MatchMask(QByteArray(3000, 'a'), "*a*a*a*a*a*a*a*a*a*a*b", true));

    // Against the step-by-step rule on random short texts and masks.
    QRandomGenerator random(11);
    // The texts contain '?' and '*' as well, since wildcards count only in the mask. The star
    // stands twice in the mask letters to make runs of stars more frequent. The bounds 4 and 5
    // leave out the NUL that ends each array.
    const char textChars[] = "ab?*", maskChars[] = "ab?**";
    for (int i = 0; i < 20000; ++i) {
        QByteArray text, mask;
        for (int n = int(random.bounded(6)); n > 0; --n)
            text += textChars[random.bounded(4)];
        for (int n = int(random.bounded(6)); n > 0; --n)
            mask += maskChars[random.bounded(5)];
        ASSERT_EQ(MatchMask(text, mask, true), referenceMask(text, mask))
            << "'" << text.constData() << "' ~ '" << mask.constData() << "'";
    }
}

TEST(Helpers, RegularExpressions)
{
    struct Case
    {
        QString text, expression;
        quint8 flags;
        bool matches;
        QString whole;
    };
    // In the Cyrillic row the range covers small letters only, so the match begins after the
    // capital. With RegExExtended, blanks and the text after '#' in the expression are not
    // matched.
    const Case cases[] = {
        {"Hello", "hello", 0, false, ""},
        {"Hello", "hello", RegExCaseInsensitive, true, "Hello"},
        {"aaa", "a+", 0, true, "a"}, // without the greedy bit repetition is lazy
        {"aaa", "a+", RegExGreedy, true, "aaa"},
        {"a\nb", "a.b", RegExGreedy, false, ""},
        {"a\nb", "a.b", RegExDotAll, true, "a\nb"},
        {"x\nabc", "^abc", 0, false, ""},
        {"x\nabc", "^abc", RegExMultiLine, true, "abc"},
        {"abc", "a b c", 0, false, ""},
        {"abc", "a b c # letters", RegExExtended, true, "abc"},
        {QString::fromUtf8("Привет"), QString::fromUtf8("[а-я]+"), RegExRussianRanges | RegExGreedy, true,
         QString::fromUtf8("ривет")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        EXPECT_EQ(RegExMatch(c.text, c.expression, c.flags), c.matches);
        TRegExpResultList results;
        EXPECT_EQ(RegExFind(c.text, c.expression, &results, c.flags), c.matches);
        TRegExpResultItem item;
        // After a failed search there is no item 0 and GetItem leaves `item` as it was, so its
        // Match is still the empty text that those rows expect.
        results.GetItem(0, item);
        EXPECT_EQ(item.Match, c.whole);
    }

    // Positions are 1-based; a group that took no part is left out.
    TRegExpResultList results;
    // The group (x) takes no part, so the list holds the whole match, "key" and "42". Item 2 is
    // therefore the third group: an index in the list is not a group number once a group is left
    // out. "key=42" begins at the fourth character and is 6 long.
    ASSERT_TRUE(RegExFind("xx key=42", "(\\w+)=(?:(x)|(\\d+))", &results, RegExGreedy));
    ASSERT_EQ(results.Count(), 3);
    TRegExpResultItem item;
    results.GetItem(0, item);
    EXPECT_EQ(item.MatchPos, 4);
    EXPECT_EQ(item.MatchLen, 6);
    results.GetItem(2, item);
    EXPECT_EQ(item.Match, QStringLiteral("42"));
    EXPECT_EQ(item.MatchPos, 8);
    results.GetItem(3, item); // out of range: unchanged
    EXPECT_EQ(item.Match, QStringLiteral("42"));

    // At most fifteen items: the whole match and fourteen groups.
    const QString groups = QString("(a)").repeated(20);
    ASSERT_TRUE(RegExFind(QString(20, 'a'), groups, &results, 0));
    EXPECT_EQ(results.Count(), 15);

    // A failed search leaves no stale items behind; no list means no search.
    EXPECT_FALSE(RegExFind("bbb", "a", &results, 0));
    EXPECT_EQ(results.Count(), 0);
    EXPECT_FALSE(RegExFind("a", "a", nullptr, 0));
    // A malformed expression throws, so a caller can tell it from a search that found nothing.
    EXPECT_THROW(RegExMatch("a", "(a", 0), ETolvanUserError);
    EXPECT_THROW(RegExFind("a", "[a", &results, 0), ETolvanUserError);
}

TEST(Helpers, RoutineKinds)
{
    struct Case
    {
        QByteArray file;
        TObjectKind kind;
        QByteArray global;
        int image, selected;
    };
    // The extension counts only in upper case and only after the last dot of the file name itself,
    // so neither "ABC.mac" nor a folder called DIR.MAC gives a kind. A known kind has two
    // neighbouring image numbers, the second for the selected state; without a kind both are -1.
    const Case cases[] = {
        {"ABC.INC", TObjectKind::Include, "rINC", 0, 1}, {"ABC.INT", TObjectKind::Int, "ROUTINE", 2, 3},
        {"ABC.BAS", TObjectKind::Bas, "ROUTINE", 4, 5},  {"My.Pkg.MAC", TObjectKind::Mac, "rMAC", 6, 7},
        {"ABC.mac", TObjectKind::None, "", -1, -1},      {"ABC", TObjectKind::None, "", -1, -1},
        {"DIR.MAC\\ABC", TObjectKind::None, "", -1, -1},
    };
    for (const Case &c : cases) {
        // The outputs start with wrong values to show that they are overwritten even when no kind
        // is found.
        QByteArray global = "stale";
        int image = 99, selected = 99;
        EXPECT_EQ(RoutineKindOfFile(c.file, global, image, selected), c.kind) << c.file.constData();
        EXPECT_EQ(global, c.global) << c.file.constData();
        EXPECT_EQ(image, c.image) << c.file.constData();
        EXPECT_EQ(selected, c.selected) << c.file.constData();
    }
    EXPECT_EQ(ObjectKindExtension(TObjectKind::Csr), "CSR");
    // This pins the numeric value, so inserting a kind before Project in the enumeration fails
    // here.
    EXPECT_EQ(int(TObjectKind::Project), 8);
}

TEST(Helpers, UserCodeMarkers)
{
    struct Case
    {
        QList<QByteArray> lines;
        int start;
        bool empty;
    };
    // The start is the index of the opening marker line. Case does not matter, but the leading
    // blank does. The block counts as empty only when the closing marker is the very next line;
    // without an opening marker the start is -1 and the block is not reported as empty.
    const Case cases[] = {
        {{"x", " ;Beginning of user code", " ;End of user code"}, 1, true},
        {{" ;BEGINNING OF USER CODE", " set a=1", " ;end of user code"}, 0, false},
        {{" ;Begining of user code", " ;End of user code"}, 0, true},
        // The correct spelling wins over the old one wherever it is.
        {{" ;Begining of user code", " ;Beginning of user code", " ;End of user code"}, 1, true},
        {{";Beginning of user code", " ;End of user code"}, -1, false}, // whole lines only
        {{" ;End of user code"}, -1, false},
        {{}, -1, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FindUserCodeStart(c.lines), c.start) << c.lines.join('|').constData();
        EXPECT_EQ(IsUserCodeEmpty(c.lines), c.empty) << c.lines.join('|').constData();
    }
}

TEST(Helpers, HexLines)
{
    struct Case
    {
        QByteArray bytes;
        int width;
        QList<QByteArray> lines;
    };
    // A line is closed as soon as it is full, and whatever is left is added as the last line even
    // when it is empty. So 40 bytes fill exactly 80 digits and are followed by "", and an empty
    // stream still gives one line. Bytes are never split: with width 3, the first byte gives 2
    // digits and the second brings the line to 4.
    const Case cases[] = {
        {QByteArray(40, '\xAB'), 80, {QByteArray(80, 'A').replace("AA", "AB"), ""}},
        {"", 80, {""}},
        {"\x01\x02\xFF", 4, {"0102", "FF"}},
        {QByteArray("\x00\x10", 2), 3, {"0010", ""}}, // a line ends once it holds the width or more
    };
    for (const Case &c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadWrite);
        // The position is put at the end to show that the whole stream is read wherever it stands.
        buffer.seek(buffer.size());
        // Lines already in the list must stay in front of the new ones.
        QList<QByteArray> lines = {"kept"};
        StreamToHexLines(buffer, lines, c.width);
        EXPECT_EQ(lines, QList<QByteArray>{"kept"} + c.lines) << c.bytes.toHex().constData();

        QBuffer back;
        back.open(QIODevice::ReadWrite);
        // The empty last line adds no bytes, so the lines give back exactly the original data.
        HexLinesToStream(back, c.lines);
        EXPECT_EQ(back.data(), c.bytes);
    }

    // Writing starts at position 0 and does not truncate; an odd last digit is ignored and a
    // character that is not an upper-case hex digit counts 0.
    QBuffer buffer;
    buffer.setData("abcdef");
    buffer.open(QIODevice::ReadWrite);
    buffer.seek(4);
    // "414" gives 0x41 and drops the last 4, "4G" gives 0x40, the empty line gives nothing and
    // "z1" gives 0x01. These three bytes replace "abc" although the position was 4, and "def"
    // remains.
    HexLinesToStream(buffer, {"414", "4G", "", "z1"});
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and d, e and f are such digits.
    EXPECT_EQ(buffer.data(),
              QByteArray("A@\x01"
                         "def",
                         6));
}

TEST(Helpers, VersionStrings)
{
    // These settings belong to the whole process, so they are kept here and restored at the end
    // for the tests that run later.
    const QString oldName = QCoreApplication::applicationName();
    const QString oldVersion = QCoreApplication::applicationVersion();
    const QString oldOrganization = QCoreApplication::organizationName();

    // Without an application version the function reports failure, and it must also empty the list
    // it was given.
    QStringList list = {"stale"};
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_FALSE(GetVersionInfoStrings(list));
    EXPECT_TRUE(list.isEmpty());

    QCoreApplication::setApplicationName("Kestrin");
    QCoreApplication::setApplicationVersion("2.3.17");
    QCoreApplication::setOrganizationName("Tolvan Developer");
    // The strings are built from the application settings: the organization becomes CompanyName,
    // FileVersion has the full version and ProductVersion just its first two parts, so 2.3.17
    // gives 2.3.
    ASSERT_TRUE(GetVersionInfoStrings(list));
    QStringList keys;
    for (const QString &line : list)
        keys.append(line.section('=', 0, 0));
    // The keys keep their fixed order; those without a value are left out.
    EXPECT_EQ(keys,
              (QStringList{"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                           "OriginalFileName", "ProductName", "ProductVersion"}));
    EXPECT_TRUE(list.contains("CompanyName=Tolvan Developer"));
    EXPECT_TRUE(list.contains("FileVersion=2.3.17"));
    EXPECT_TRUE(list.contains("ProductVersion=2.3"));
    EXPECT_TRUE(list.contains("ProductName=Kestrin"));

    QCoreApplication::setApplicationName(oldName);
    QCoreApplication::setApplicationVersion(oldVersion);
    QCoreApplication::setOrganizationName(oldOrganization);
}

TEST(Helpers, AppendLineToFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("log.txt");
    // The first call creates the file and the second adds to it; each line is ended by a single
    // LF.
    AppendLineToFile(name, "first");
    AppendLineToFile(name, "second line");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "first\nsecond line\n");
    // A missing folder is not created: the call throws instead of losing the line silently.
    EXPECT_THROW(AppendLineToFile(dir.filePath("missing/dir/log.txt"), "x"), ETolvanUserError);
}

TEST(Helpers, TickCount)
{
    // The text is read between two counts and must lie between them, which shows that both
    // functions use the same clock and unit.
    const quint32 before = TickCount();
    const quint32 text = TickCountText().toUInt();
    const quint32 after = TickCount();
    EXPECT_LE(before, text);
    EXPECT_LE(text, after);
    // The count comes from the monotonic clock, not from the wall clock.
    EXPECT_NE(quint64(before), quint64(QDateTime::currentMSecsSinceEpoch()) & 0xFFFFFFFFu);
}

TEST(Helpers, RunConsoleCommand)
{
    QByteArray output = "stale";
    // Arguments reach the program as they are: no shell expands or splits them.
    RunConsoleCommand("echo", {"a;b", "$HOME", "`id`", "x y"}, output);
    EXPECT_EQ(output, "a;b $HOME `id` x y\n");

    // Standard error comes with standard output.
    RunConsoleCommand("ls", {"/no/such/file/for/kestrin"}, output);
    EXPECT_TRUE(output.contains("/no/such/file/for/kestrin")) << output.constData();

    // The program gets no input, so one that reads ends at once; it runs in the root folder.
    RunConsoleCommand("cat", {}, output);
    EXPECT_EQ(output, "");
    RunConsoleCommand("pwd", {}, output);
    EXPECT_EQ(output, "/\n");

    // A program that cannot be started raises no exception. It leaves an empty output, so a caller
    // cannot tell it from one that wrote nothing.
    output = "stale";
    RunConsoleCommand("kestrin-no-such-program", {}, output);
    EXPECT_EQ(output, "");

    // A program past its time limit is stopped and what it wrote so far is returned.
    RunConsoleCommand("sh", {"-c", "echo started; exec sleep 30"}, output, 300);
    // With exec, sleep takes over the shell's own process, so stopping that process leaves no
    // child behind that still holds the output open.
    EXPECT_EQ(output, "started\n");
}

TEST(Helpers, CurrentLoginNameMatchesTheUserDatabase)
{
    QByteArray output;
    RunConsoleCommand("id", {"-un"}, output);
    // Output is also empty when `id` cannot be started, so this check separates a missing program
    // from a wrong login name.
    ASSERT_FALSE(output.trimmed().isEmpty());
    EXPECT_EQ(CurrentLoginName(), QString::fromLocal8Bit(output.trimmed()));
}

TEST(Helpers, NameBuffers)
{
    // A name longer than the buffer is cut to 64 bytes and then fills it completely, with no NUL
    // at the end. Reading must therefore stop at the buffer's size as well as at a NUL.
    const QByteArray longName(70, 'n');
    const QByteArray buffer = NewNameBuffer(longName);
    EXPECT_EQ(buffer.size(), NameBufferSize);
    EXPECT_EQ(NameBufferToString(buffer), QByteArray(64, 'n'));

    const QByteArray shortBuffer = NewNameBuffer("  58074,100\t");
    EXPECT_EQ(shortBuffer.size(), NameBufferSize);
    // Two blanks, nine characters and a tab are stored as they are, 12 bytes, and the other 52 are
    // zero. The surrounding white space is removed only when the buffer is read back.
    EXPECT_EQ(shortBuffer.mid(12), QByteArray(52, '\0'));
    EXPECT_EQ(NameBufferToString(shortBuffer), "58074,100");
    EXPECT_EQ(NameBufferToString(QByteArray()), "");
}
