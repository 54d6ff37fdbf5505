// The project page's rules without widgets: the page a node shows, the "(None)" choices, the logo
// time typed as text and the look-up of "name=value" lines ignoring case.

#include "project_fixture.h"

#include "projects/projectpagerules.h"

#include <gtest/gtest.h>

using namespace projecttest;

namespace {

using K = TProjectNodeKind;
using P = TProjectPage;

TEST(ProjectPageRules, EachNodeKindShowsItsPage)
{
    // Pages are compared as integers because the answer can also be -1, for a folder or no node,
    // and that is not a member of the page enumeration. A group and its items lead to the same
    // page.
    const std::vector<std::pair<K, int>> cases = {
        {K::Project, int(P::Settings)},        {K::ClassGroup, int(P::Classes)},
        {K::Class, int(P::Classes)},           {K::PictureGroup, int(P::Pictures)},
        {K::IconGroup, int(P::Pictures)},      {K::Picture, int(P::Pictures)},
        {K::Icon, int(P::Pictures)},           {K::StringTableGroup, int(P::StringTables)},
        {K::StringTable, int(P::StringTables)}, {K::IncludeGroup, int(P::Includes)},
        {K::Include, int(P::Includes)},        {K::RoutineGroup, int(P::Routines)},
        {K::Routine, int(P::Routines)},        {K::CSPGroup, int(P::CSPPages)},
        {K::CSPPage, int(P::CSPPages)},        {K::GlobalGroup, int(P::Globals)},
        {K::Global, int(P::Globals)},          {K::Folder, -1},
        {K::None, -1},
    };
    for (const auto &[kind, page] : cases)
        EXPECT_EQ(ProjectPageOfNode(kind), page) << int(kind);
}

TEST(ProjectPageRules, NoneChoiceComesFirstOnlyWhenThereAreNames)
{
    EXPECT_TRUE(NoneChoiceItems({}).isEmpty());
    // The choice is put in front of the names, and an empty list stays empty, so a list with
    // nothing to pick does not offer "(None)" by itself.
    const QList<QByteArray> items = NoneChoiceItems({"a.ico", "b.ico"});
    EXPECT_EQ(items, (QList<QByteArray>{"(None)", "a.ico", "b.ico"}));
    // An empty field is shown as "(None)" when the list has that entry. With an empty list the
    // selection stays empty, as there is nothing to select. NoneChoiceField is the way back from
    // the shown text to the stored field.
    EXPECT_EQ(NoneChoiceSelection(items, ""), "(None)");
    EXPECT_EQ(NoneChoiceSelection(items, "b.ico"), "b.ico");
    EXPECT_EQ(NoneChoiceSelection({}, ""), "");
    EXPECT_EQ(NoneChoiceField("(None)"), "");
    EXPECT_EQ(NoneChoiceField("a.ico"), "a.ico");
}

TEST(ProjectPageRules, LogoTimeIsTheIntegerOrMinusOne)
{
    // Surrounding spaces are ignored and negative numbers are accepted. Trailing letters, a
    // fraction, an empty text and a number too large for 32 bits, such as 99999999999, all give
    // -1, the same value as a typed -1.
    const std::vector<std::pair<QByteArray, qint32>> cases = {
        {"2000", 2000}, {"0", 0}, {"-5", -5}, {" 7 ", 7}, {"", -1}, {"2s", -1}, {"1.5", -1}, {"99999999999", -1},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(LogoTimeFromText(text), value) << text.constData();
}

TEST(ProjectPageRules, LinesAreSplitAtTheFirstEqualSignAndFoundIgnoringCase)
{
    // Splitting at the first sign leaves later ones in the value. A line without a sign is all
    // name, with an empty value.
    EXPECT_EQ(SplitProjectLine("id=a=b"), qMakePair(QByteArray("id"), QByteArray("a=b")));
    EXPECT_EQ(SplitProjectLine("Demo.Form"), qMakePair(QByteArray("Demo.Form"), QByteArray()));
    const QList<QByteArray> lines = {"Hello=Hi", S("Привет=1"), "demo.form=F", "x"};
    EXPECT_EQ(IndexOfLineName(lines, "HELLO"), 0);
    // Case is ignored for Cyrillic too, so folding ASCII letters alone would not be enough.
    EXPECT_EQ(IndexOfLineName(lines, S("пРИВЕТ")), 1);
    EXPECT_EQ(IndexOfLineName(lines, "Demo.Form"), 2);
    EXPECT_EQ(IndexOfLineName(lines, "X"), 3);
    // "Hi" occurs as a value, and values are not searched. An empty name finds nothing either.
    EXPECT_EQ(IndexOfLineName(lines, "Hi"), -1);
    EXPECT_EQ(IndexOfLineName(lines, ""), -1);
}

} // namespace
