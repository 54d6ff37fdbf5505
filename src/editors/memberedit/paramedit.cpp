/*
 * Maps a parameter's declared type to an editor kind and converts values on the way into and out
 * of that editor. Both directions share the same number normalisers, so a number shown and stored
 * again unchanged keeps its text. The definition lookup puts the type class's parameters before a
 * fixed table that is built once.
 */
#include "editors/memberedit/paramedit.h"

#include <QLocale>

#include <cmath>
#include <limits>

TParamEditorKind ParamEditorKind(const TCacheParameter &Parameter, const TServerVersion &ServerVersion)
{
    // The version is tested before the type, so on an older server even a BOOLEAN is edited as
    // plain text.
    if (!ServerVersion.AtLeast(4, 2))
        return TParamEditorKind::String;
    const QByteArray &t = Parameter.Type;
    if (t == "TEXT")
        return TParamEditorKind::Text;
    if (t == "BOOLEAN")
        return TParamEditorKind::Boolean;
    if (t == "INTEGER")
        return TParamEditorKind::Integer;
    if (t == "NUMBER")
        return TParamEditorKind::Number;
    if (t == "COSCODE" || t == "CODE")
        return TParamEditorKind::ObjectScript;
    if (t == "SQL")
        return TParamEditorKind::Sql;
    return TParamEditorKind::String;
}

bool IsEnumParameter(const TCacheParameter &Parameter) { return Parameter.Flags == "ENUM"; }

QList<QByteArray> EnumChoices(const TCacheParameter &Parameter)
{
    // Empty pieces of the constraint are skipped and the others are not trimmed: ",A,,B" gives the
    // empty entry, "A" and "B", and an empty constraint just the empty entry.
    QList<QByteArray> choices{QByteArray()};
    for (const QByteArray &v : Parameter.Constraint.split(','))
        if (!v.isEmpty())
            choices.append(v);
    return choices;
}

const QList<TCacheParameter> &StandardPropertyParameters()
{
    // Built on first use and never changed, so pointers into it stay valid for the rest of the
    // run. The entries leave Type at its default.
    static const QList<TCacheParameter> table = [] {
        auto p = [](const char *name, const char *flags = "", const char *constraint = "", const char *def = "") {
            TCacheParameter r;
            r.Name = name;
            r.Flags = flags;
            r.Constraint = constraint;
            r.Default = def;
            return r;
        };
        return QList<TCacheParameter>{
            p("CAPTION"),
            p("POPSPEC"),
            p("XMLCHOICELIST"),
            p("XMLIO", "ENUM", "INOUT,IN,OUT"),
            p("XMLITEMNAME"),
            p("XMLKEYNAME"),
            p("XMLNAME"),
            p("XMLPROJECTION", "ENUM", "NONE,ANY,ATTRIBUTE,CONTENT,ELEMENT,ELEMENTREF,WRAPPED,COLLECTION"),
            p("XMLREFERENCE", "ENUM", "SUMMARY,COMPLETE,ID,OID"),
            p("XMLTYPECONSTRAINT", "ENUM", "EXPLICIT,CHOICE,SUBSTITUTIONGROUP"),
            p("XSDTYPE", "", "", "string"),
            p("EXTERNALSQLNAME"),
            p("JAVATYPE"),
        };
    }();
    return table;
}

const TCacheParameter *PropertyParameterDefinition(const QList<const TCacheParameter *> &TypeClassParameters,
                                                   const QByteArray &Name)
{
    // The first match in list order wins and null entries are passed over. The pointer returned
    // belongs to the caller's records and is good for as long as they are.
    for (const TCacheParameter *p : TypeClassParameters)
        if (p && p->Name == Name)
            return p;
    for (const TCacheParameter &p : StandardPropertyParameters())
        if (p.Name == Name)
            return &p;
    return nullptr;
}

namespace {

QByteArray WholeNumber(const QByteArray &Value)
{
    bool ok = false;
    // "12.5" and "3000000000" (beyond int) both fail and give 0; " 007 " becomes "7".
    const int n = Value.trimmed().toInt(&ok);
    return QByteArray::number(ok ? n : 0);
}

QByteArray DecimalNumber(const QByteArray &Value)
{
    // The C locale's reading: '.' is the separator whatever the user's locale, and a comma is
    // no group separator (1,5 is not fifteen).
    QLocale c = QLocale::c();
    // This call replaces the whole set of options, so the one that keeps commas out of the output
    // has to be named too.
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(QString::fromLatin1(Value.trimmed()), &ok);
    // "inf" and "nan" can be read as numbers, so a successful reading alone is not enough.
    if (!ok || !std::isfinite(d))
        return "0";
    // Fifteen significant digits give "0.1" back as "0.1", where seventeen would show the binary
    // rounding error. "1.50" becomes "1.5", and large values take an exponent, such as "1e+20".
    return c.toString(d, 'g', std::numeric_limits<double>::digits10).toLatin1();
}

} // namespace

QByteArray ParamEditorText(TParamEditorKind Kind, const QByteArray &Value)
{
    switch (Kind) {
    case TParamEditorKind::Boolean:
        return Value == "1" ? "true" : "false";
    case TParamEditorKind::Integer:
        return WholeNumber(Value);
    case TParamEditorKind::Number:
        return DecimalNumber(Value);
    default:
        return Value;
    }
}

QByteArray ParamStoredValue(TParamEditorKind Kind, const QByteArray &Text)
{
    switch (Kind) {
    case TParamEditorKind::Boolean:
        // Exact comparison: "True" or an empty text is stored as "0".
        return Text == "true" ? "1" : "0";
    case TParamEditorKind::Integer:
        return WholeNumber(Text);
    case TParamEditorKind::Number:
        return DecimalNumber(Text);
    default:
        return Text;
    }
}
