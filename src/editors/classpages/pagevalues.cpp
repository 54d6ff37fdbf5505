/*
 * Turns class model records into the texts the editor pages display, and offers the helpers that
 * turn such texts back. Each Show function copies the whole record into Fields and then overrides
 * what the page presents differently, such as qualified type names, numbers as text or flags as
 * words. Parameters stay "name=value" lines throughout, split at the first '=', and a line without
 * one counts as a bare name. The functions share no state; the setters and list splitters change
 * only the lists passed to them.
 */
#include "editors/classpages/pagevalues.h"

#include "connection/classnames.h"
#include "connection/textfunctions.h"

#include <algorithm>

// The first flag that is set decides, so a header with both Serial and Persistent gives 1, not 2.
int ClassTypeIndexOf(const TCacheClassHeader &Header)
{
    if (Header.Serial)
        return 1;
    if (Header.Persistent)
        return 2;
    if (Header.DataType)
        return 3;
    if (Header.View)
        return 4;
    return 0;
}

TClassPageValues ShowClassValues(const TCacheClass &Class)
{
    TClassPageValues v;
    // Fields takes only the header part of the class, so the name and the trigger order are filled
    // in separately.
    v.Fields = Class;
    v.Name = Class.Name;
    v.ClassTypeIndex = ClassTypeIndexOf(Class);
    // Starts as the identity order: three triggers give 0, 1, 2.
    for (int i = 0; i < Class.Triggers.Count(); ++i)
        v.TriggerOrder.append(i);
    return v;
}

namespace {

QByteArray PackageOf(const QByteArray &className) { return NameWithoutExt(className); }

} // namespace

TPropertyPageValues ShowPropertyValues(const TCacheProperty &p, const TPageVersions &Versions)
{
    TPropertyPageValues v;
    v.Fields = p;
    // An empty type stays empty instead of being qualified into a name.
    if (!p.Type.isEmpty())
        v.Fields.Type = QualifyClassName(p.Type, Versions.Major, PackageOf(p.ClassName));
    v.SequenceNumber = QByteArray::number(p.SequenceNumber);
    v.HasUDLTexts = !p.UDLTexts.IsEmpty();
    return v;
}

TMethodPageValues ShowMethodValues(const TCacheMethod &m, const TPageVersions &Versions)
{
    TMethodPageValues v;
    v.Fields = m;
    v.Fields.Code = MethodCodeLines(m.Code);
    if (!m.ReturnType.isEmpty())
        v.Fields.ReturnType = QualifyClassName(m.ReturnType, Versions.Major, PackageOf(m.ClassName));
    v.ClassMethod = m.ClassMethod ? "ClassMethod" : "Method";
    v.ClientMethod = m.ClientMethod ? "ClientMethod" : "";
    v.SequenceNumber = QByteArray::number(m.SequenceNumber);
    return v;
}

QList<QByteArray> MethodCodeLines(const QList<QByteArray> &Code)
{
    QList<QByteArray> lines = Code;
    // Changes the copy, so the model's code keeps its tabs. The width is fixed and ignores tab
    // stops: "a\tb" becomes "a   b".
    for (QByteArray &line : lines)
        line.replace('\t', "   ");
    return lines;
}

QByteArray MethodPrototype(const TCacheMethod &m, int MajorVersion)
{
    QByteArray text;
    // A return type of blanks only counts as none, and the prototype then starts with the class
    // name.
    if (!m.ReturnType.trimmed().isEmpty())
        text = FullClassName(m.ReturnType, MajorVersion) + ' ';
    return text + FullClassName(m.ClassName, MajorVersion) + '.' + m.Name + '(' + m.FormalSpec + ')';
}

TParameterPageValues ShowParameterValues(const TCacheParameter &p)
{
    TParameterPageValues v;
    v.Fields = p;
    v.SequenceNumber = QByteArray::number(p.SequenceNumber);
    return v;
}

namespace {

// The position of the line "name=..." (name compared without regard to case), or -1.
int IndexOfParameterLine(const TByteLines &lines, const QByteArray &name)
{
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        // The name is compared untrimmed, so "ROWSPEC =x" does not match ROWSPEC. With duplicates
        // the first line wins.
        const QByteArray lineName = eq < 0 ? lines[i] : lines[i].left(eq);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QByteArray ParameterLineValue(const TByteLines &Lines, const QByteArray &Name)
{
    const int i = IndexOfParameterLine(Lines, Name);
    if (i < 0)
        return {};
    const qsizetype eq = Lines[i].indexOf('=');
    // Later '=' characters belong to the value: "ROWSPEC=a=b" gives "a=b".
    return eq < 0 ? QByteArray() : Lines[i].mid(eq + 1);
}

void SetParameterLineValue(TByteLines &Lines, const QByteArray &Name, const QByteArray &Value)
{
    const int i = IndexOfParameterLine(Lines, Name);
    if (i < 0) {
        Lines.append(Name + '=' + Value);
        return;
    }
    const qsizetype eq = Lines[i].indexOf('=');
    // Keeps the spelling already in the line: setting ROWSPEC to "new" on "RowSpec=old" gives
    // "RowSpec=new". An empty value leaves "RowSpec=" rather than removing the line.
    Lines[i] = (eq < 0 ? Lines[i] : Lines[i].left(eq)) + '=' + Value;
}

TQueryPageValues ShowQueryValues(const TCacheQuery &q)
{
    TQueryPageValues v;
    v.Fields = q;
    v.ContainId = ParameterLineValue(q.Parameters, "CONTAINID");
    v.RowSpec = ParameterLineValue(q.Parameters, "ROWSPEC");
    return v;
}

QByteArray FlagText(const QByteArray &Value, const QByteArray &Word)
{
    if (Value == "1")
        return Word;
    if (Value == "0")
        return "Not " + Word;
    return {};
}

std::optional<QByteArray> FlagValue(const QByteArray &Text, const QByteArray &Word)
{
    if (Text == Word)
        return QByteArray("1");
    if (Text == "Not " + Word)
        return QByteArray("0");
    // Empty text is a valid, unset value; nullopt is kept for texts that are not recognised, so
    // callers must tell the two apart.
    if (Text.isEmpty())
        return QByteArray();
    return std::nullopt;
}

TXDataPageValues ShowXDataValues(const TCacheXData &x)
{
    TXDataPageValues v;
    v.Fields = x;
    v.Internal = FlagText(x.Internal, "Internal");
    v.Deprecated = FlagText(x.Deprecated, "Deprecated");
    return v;
}

QByteArray PropertySummary(const TCacheProperty &p)
{
    if (p.Parameters.isEmpty())
        return p.Type;
    return p.Type + '(' + p.Parameters.join(',') + ')';
}

QByteArray QuerySummary(const TCacheQuery &q) { return q.Parameters.join(','); }

QList<TPropertyParameterRow> PropertyParameterRows(const TCacheClass &TypeClass, const TByteLines &Parameters)
{
    QList<TPropertyParameterRow> rows;
    for (const TCacheParameter &p : TypeClass.Parameters)
        rows.append({p.Name, p.Default, false});
    for (const TCacheParameter &p : StandardPropertyParameters())
        rows.append({p.Name, p.Default, false});
    for (const QByteArray &line : Parameters) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq < 0 ? line : line.left(eq);
        // Names must match exactly here, case included. When lines repeat a name the last one
        // wins, and a line without a row is skipped.
        for (TPropertyParameterRow &row : rows)
            if (row.Name == name) {
                row.Value = eq < 0 ? QByteArray() : line.mid(eq + 1);
                row.Set = true;
            }
    }
    // Sorts by byte value, so upper case comes before lower case. Being stable, it keeps a type
    // class's row ahead of a standard row of the same name.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TPropertyParameterRow &a, const TPropertyParameterRow &b) { return a.Name < b.Name; });
    return rows;
}

TByteLines PropertyParameterLines(const QList<TPropertyParameterRow> &Rows, const TByteLines &Original)
{
    TByteLines lines;
    for (const TPropertyParameterRow &row : Rows)
        if (row.Set)
            lines.append(row.Name + '=' + row.Value);
    for (const QByteArray &line : Original) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq < 0 ? line : line.left(eq);
        // Tests against all rows, not just the set ones, so unsetting a row really drops its line.
        // With A set to 1, B unset and Original "B=2", "C=3", the result is "A=1", "C=3".
        if (std::none_of(Rows.begin(), Rows.end(), [&](const TPropertyParameterRow &row) { return row.Name == name; }))
            lines.append(line);
    }
    return lines;
}

void SplitPickerLists(const QByteArray &CommaList, const QList<QByteArray> &AllNames, QList<QByteArray> &Offered,
                      QList<QByteArray> &Chosen)
{
    Chosen.clear();
    Offered.clear();
    // "A, ,B" gives A and B; names missing from AllNames are still chosen.
    for (const QByteArray &part : CommaList.split(','))
        if (!part.trimmed().isEmpty())
            Chosen.append(part.trimmed());
    // Needs Chosen complete, since it offers whatever is not found there.
    for (const QByteArray &name : AllNames)
        if (!Chosen.contains(name))
            Offered.append(name);
}
