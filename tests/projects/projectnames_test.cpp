// The checks of names entering a project and the pick lists' filter rules.

#include "listcodec/tolvanerror.h"
#include "projects/picklists.h"
#include "projects/projectnames.h"

#include <gtest/gtest.h>

namespace {

// One table drives both checks. They differ in a single row, "ABC.INC", which may be listed in a
// project but may not be chosen as a routine to run.
TEST(ProjectNames, RoutinesNeedAValidBaseAndOneOfTheFourExtensions)
{
    const struct
    {
        const char *name;
        // Expected answers of the two checks: item for a name listed in the project, action for a
        // routine the project calls.
        bool item, action;
    } cases[] = {
        {"ABC.MAC", true, true},
        {"ABC.INT", true, true},
        {"ABC.BAS", true, true},
        {"ABC.INC", true, false}, // an include file is no routine to call
        {"%Sys.Util2.MAC", true, true},
        {"A.1.MAC", true, true},
        {"ABC.mac", false, false},
        {"ABC.CSP", false, false},
        {"ABC", false, false},
        {".MAC", false, false},
        {"1ABC.MAC", false, false},
        {"A B.MAC", false, false},
        {"A..B.MAC", false, false},
        {"A_B.MAC", false, false},
        {"A\n.MAC", false, false},
        {"X(1).MAC", false, false},
        {"A\").MAC", false, false},
        {"%%A.MAC", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsValidProjectRoutineName(c.name), c.item) << c.name;
        EXPECT_EQ(IsValidProjectActionRoutine(c.name), c.action) << c.name;
    }
    // The limit applies to the base name without its extension: 255 characters pass and 256 fail,
    // although both full names are four characters longer.
    EXPECT_TRUE(IsValidProjectRoutineName(QByteArray(255, 'A') + ".MAC"));
    EXPECT_FALSE(IsValidProjectRoutineName(QByteArray(256, 'A') + ".MAC"));
}

TEST(ProjectNames, GlobalsAreStoredWithACaretAndCheckedAsReferences)
{
    const struct
    {
        // The name as the user picked it and the form kept in the project. A missing caret is put
        // in front, so "Data" becomes "^Data", while "^" alone counts as no name and becomes
        // empty.
        const char *picked, *stored;
        bool valid;
    } cases[] = {
        {"Data", "^Data", true},
        {"^Data", "^Data", true},
        {"%Sys", "^%Sys", true},
        {"^Data(1,\"a\"\"b\")", "^Data(1,\"a\"\"b\")", true},
        {"^", "", false},
        {"", "", false},
        {"Da ta", "^Da ta", false},
        {"^Data(1)) Do ^X", "^Data(1)) Do ^X", false},
        {"^Data($ZF(1))", "^Data($ZF(1))", false},
        {"^^Data", "^^Data", false},
    };
    for (const auto &c : cases) {
        // Adding the caret does not validate anything: "Da ta" still turns into "^Da ta". The
        // second check has to run on that stored form, and it is the one that refuses spaces, text
        // after the closing parenthesis, function calls in a subscript and a doubled caret.
        EXPECT_EQ(ProjectGlobalName(c.picked), c.stored) << c.picked;
        EXPECT_EQ(IsValidProjectGlobal(c.stored), c.valid) << c.picked;
    }
    EXPECT_FALSE(IsValidProjectGlobal("Data")); // the caret is part of the stored name
}

TEST(ProjectNames, CspUrlsArePathsFromTheRoot)
{
    const struct
    {
        const char *url;
        bool valid;
    } cases[] = {
        {"/csp/user/a.csp", true},   {"/csp/user/My Page.csr", true}, {"/a.csp", true},
        {"csp/user/a.csp", false},   {"/csp/../mgr/a.csp", false},    {"/csp/user/..", false},
        {"/csp\\user\\a.csp", false}, {"/csp/a\r\n.csp", false},       {"/csp/a\x7F.csp", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidCspUrl(c.url), c.valid) << c.url;
    // The length is given because the name holds a zero byte: 6 characters before it, the zero and
    // 5 after it make 12. Without the length the array would end at "/csp/a" and the zero would go
    // untested.
    EXPECT_FALSE(IsValidCspUrl(QByteArray("/csp/a\0b.csp", 12)));
}

TEST(ProjectNames, ChecksRaiseAMessageNamingTheRefusedName)
{
    const struct
    {
        // The four checks share one signature, so a plain function pointer lets one loop run them
        // all.
        void (*check)(const QByteArray &);
        // The last member is the wording expected in front of " name" in the message, which tells
        // the user what kind of name was refused.
        const char *bad, *good, *what;
    } cases[] = {
        {CheckProjectRoutineName, "X;Y.MAC", "XY.MAC", "routine"},
        {CheckProjectActionRoutine, "XY.INC", "XY.MAC", "project routine"},
        {CheckProjectGlobal, "^A(1)!", "^A(1)", "global"},
        {CheckCspUrl, "/a/../b", "/a/b", "CSP page"},
    };
    for (const auto &c : cases) {
        // The good name differs from the bad one by the offending part alone, so this shows that
        // the refusal below is due to that part and not to the rest of the name.
        EXPECT_NO_THROW(c.check(c.good)) << c.good;
        try {
            c.check(c.bad);
            ADD_FAILURE() << c.bad << " passed";
        } catch (const ETolvanUserError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.bad))) << e.message().toStdString();
            // The leading space anchors the wording at a word boundary, and for the second row the
            // full phrase "project routine name" is required. A message about plain routines would
            // not satisfy it.
            EXPECT_TRUE(e.message().contains(QStringLiteral(" %1 name").arg(QLatin1String(c.what))))
                << e.message().toStdString();
        }
    }
}

TEST(PickListFilter, EmptyFilterHidesPercentNamesOtherwiseCaseFreeSubstring)
{
    const struct
    {
        const char *name;
        const char *filter;
        bool kept;
    } cases[] = {
        {"Demo.Main", "", true},
        {"%Library.Integer", "", false},
        {"User.%Hidden", "", false},
        {"Demo.Main", "main", true},
        {"Demo.Main", "DEMO.M", true},
        {"Demo.Main", "xyz", false},
        {"%Library.Integer", "%lib", true}, // a filter shows "%" names again
        {"%Library.Integer", "integer", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PickListKeeps(c.name, QString::fromLatin1(c.filter)), c.kept) << c.name << " / " << c.filter;
    // The name is in a one-byte code page and the filter is Unicode text, so the name has to be
    // decoded before the case-free comparison. Comparing raw bytes would not find it.
    EXPECT_TRUE(PickListKeeps("\xCF\xF0\xEE\xE5\xEA\xF2", QString::fromUtf8("проект"))); // server code page
    // A null filter acts like an empty one, and a percent sign hides a name wherever it stands, so
    // "C%" goes as well as "%B".
    EXPECT_EQ(FilterPickList({"A", "%B", "C%"}, QString()), (QList<QByteArray>{"A"}));
    // Kept names stay in their given order and are returned unchanged, although the match ignores
    // case.
    EXPECT_EQ(FilterPickList({"Ab", "%B", "c"}, "b"), (QList<QByteArray>{"Ab", "%B"}));
}

TEST(PickListFilter, AProjectFoundByItsDescriptionStaysListed)
{
    const struct
    {
        // With a filter, a match in either the name or the description is enough. Without one, the
        // name alone decides, so "%internal" as a description does not hide "Shop".
        const char *name, *description, *filter;
        bool kept;
    } cases[] = {
        {"Shop", "Orders and invoices", "invoice", true},
        {"Shop", "Orders and invoices", "shop", true},
        {"Shop", "Orders and invoices", "payroll", false},
        {"%Shop", "Orders and invoices", "", false}, // an empty filter never looks at descriptions
        {"Shop", "%internal", "", true},
        {"%Shop", "Orders and invoices", "ORDERS", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectPickListKeeps(c.name, c.description, QString::fromLatin1(c.filter)), c.kept)
            << c.name << " / " << c.filter;
}

} // namespace
