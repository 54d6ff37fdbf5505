// Typing expressions from fixed names, declared arguments, class references and assignments
// above the caret, along a small class model.
#include "editors/insight/exprsplit.h"
#include "editors/insight/infertype.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// Properties maps a name to its type, Methods a name to return type and formal spec.
struct FakeClass
{
    QMap<QString, QString> Properties;
    QMap<QString, TInsightModel::Method> Methods;
};

// %New and %OpenId have no return type here, and yet a variable assigned from them is expected to
// have the class they were called on. C.D has no members, so a chain that reaches it ends there.
const QMap<QString, FakeClass> &FakeClasses()
{
    static const QMap<QString, FakeClass> classes = {
        {"A.B", {{}, {{"M", {"C.D", "x:%Integer"}}, {"%New", {"", ""}}}}},
        {"C.D", {{}, {}}},
        {"Sample.Person",
         {{{"Name", "%String"}, {"Home", "Sample.Address"}},
          {{"%New", {"", ""}}, {"%OpenId", {"", "id"}}, {"Count", {"%Integer", ""}}}}},
        {"Sample.Address", {{{"City", "%String"}}, {}}},
        {"%SYSTEM.Util", {{}, {{"Version", {"%String", ""}}}}},
    };
    return classes;
}

// The callbacks capture nothing and read the static table, so a model may be a temporary. The flag
// decides whether ".." and Basic's ME can stand for Sample.Person.
TInsightModel FakeModel(bool codePage)
{
    TInsightModel m;
    m.MethodCodePage = codePage;
    m.CurrentClassName = "Sample.Person";
    m.LoadedClassNames = FakeClasses().keys();
    m.OpenClass = [](const QString &name) { return FakeClasses().contains(name); };
    m.PropertyType = [](const QString &cls, const QString &name) -> std::optional<QString> {
        // The reference extends the life of the temporary class returned by value(), so props
        // stays valid to the end of the lambda. An unknown class has empty maps and ends in
        // nullopt.
        const auto &props = FakeClasses().value(cls).Properties;
        return props.contains(name) ? std::optional(props.value(name)) : std::nullopt;
    };
    m.FindMethod = [](const QString &cls, const QString &name) -> std::optional<TInsightModel::Method> {
        const auto &methods = FakeClasses().value(cls).Methods;
        return methods.contains(name) ? std::optional(methods.value(name)) : std::nullopt;
    };
    return m;
}

struct InferCase
{
    const char *Text;
    QStringList Lines;
    bool Basic = false;
    QString FormalSpec;
    bool CodePage = false;
    bool Ok;
    QString Type;
    // The number of leading segments that got a type. For "w x.y.z" x is a Sample.Person but y is
    // no member, so inference succeeds with 1 and leaves the type at Sample.Person.
    int Resolved;
    // The formal spec of the resolved method. A method without arguments gives "none", which keeps
    // it apart from the empty text of a property.
    QString Args = QString();
    bool ClassRef = false;
};

// With two assignments of p, the ObjectScript row expects the later line, nearest to the caret,
// and the Basic row the first one. Assignments that lead back to themselves, such as "s a=a.b" or
// a through b to a, have to end without a type instead of running on.
TEST(InferType, Table)
{
    const InferCase cases[] = {
        {"set p=##class(A.B).M(x).N(y)", {}, false, {}, false, true, "C.D", 2, "x:%Integer"},
        {" s x=..Name", {}, false, {}, true, true, "%String", 2},
        {" s x=..Name", {}, false, {}, false, false, "", 0}, // not on the method code page
        {"w p.Home.City", {"set p=##class(Sample.Person).%OpenId(1)"}, false, {}, false, true, "%String", 3},
        {"w n", {"set n=##class(Sample.Person).Count()"}, false, {}, false, true, "%Integer", 1},
        {"w obj.Name", {}, false, "a:%String,obj:Sample.Person=\"\"", false, true, "%String", 2},
        {"w x.y.z", {"s x=##class(Sample.Person).%New()"}, false, {}, false, true, "Sample.Person", 1},
        {"w p.x", {"s p=##class(No.Such).%New()"}, false, {}, false, false, "", 0},
        {"w p.Name",
         {"s p=##class(A.B).%New()", "s p=##class(Sample.Person).%New()"},
         false,
         {},
         false,
         true,
         "%String",
         2},
        {"w h.City", {"s p=##class(Sample.Person).%New()", "s h=p.Home"}, false, {}, false, true, "%String", 2},
        {"w $SYSTEM.Util.Version", {}, false, {}, false, true, "%String", 2, "none"},
        {"w a.c", {"s a=a.b"}, false, {}, false, false, "", 0},
        {"w a.c", {"s a=b.x", "s b=a.y"}, false, {}, false, false, "", 0},
        {"w a.c", {"s a=b.x,b=a.y"}, false, {}, false, false, "", 0},
        {"x = err.Number", {}, true, {}, false, true, "", 0},
        {"x = ME.Name", {}, true, {}, true, true, "%String", 2},
        {"x = p.Name", {"p = New Sample.Person()"}, true, {}, false, true, "%String", 2},
        {"x = p.Name", {"p = New A.B()", "p = New Sample.Person()"}, true, {}, false, true, "A.B", 1},
        {"x = \"Sample.Person\".Count", {}, true, {}, false, true, "%Integer", 2, "none", true},
        {"x = OBJ.Name", {}, true, "obj:Sample.Person", false, true, "%String", 2},
        {"x = a ' comment", {}, true, {}, false, false, "", 0},
    };
    for (const InferCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        // Not const, because inference takes the list by reference and cuts the arguments from it.
        // The false asks for the expression at the end of the text, not for the call around it.
        QStringList segments =
            c.Basic ? SplitBasicExpression(text, false).Segments : SplitExpression(text, false).Segments;
        // A fresh result for each row: the rows that fail are compared too and expect an empty
        // type and 0 resolved segments, so nothing may remain from the row before.
        TInferResult r;
        const TInsightModel model = FakeModel(c.CodePage);
        const bool ok = c.Basic ? InferBasicType(segments, c.FormalSpec, c.Lines, model, r)
                                : InferType(segments, c.FormalSpec, c.Lines, model, r);
        EXPECT_EQ(ok, c.Ok);
        EXPECT_EQ(r.TypeName.toStdString(), c.Type.toStdString());
        EXPECT_EQ(r.Resolved, c.Resolved);
        EXPECT_EQ(r.Args.toStdString(), c.Args.toStdString());
        EXPECT_EQ(r.IsClassRef, c.ClassRef);
    }
}

TEST(InferType, ArgumentsAreCutFromResolvedSegments)
{
    QStringList segments = SplitExpression("set p=##class(A.B).M(x).N(y)", false).Segments;
    TInferResult r;
    ASSERT_TRUE(InferType(segments, {}, {}, FakeModel(false), r));
    // The arguments are gone from M and also from N, although C.D has no N and the table expects
    // just 2 resolved segments for this text. The end mark stays as the last segment.
    EXPECT_EQ(segments, (QStringList{"##class(A.B)", "M", "N", QString::fromUtf16(kSegmentEndMark)}));
}

} // namespace
