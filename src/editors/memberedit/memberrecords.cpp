/*
 * Turns the text fields of class members into lists and records for the editing dialogs, and back
 * again. Parameters are kept as "Name=Value" lines, and property, class and package lists as
 * comma-separated text that CommaItems takes apart. Pick splits candidates into used and offered
 * ones, while TSuperclassPicker keeps the check marks itself and rebuilds the superclass list from
 * them.
 */
#include "editors/memberedit/memberrecords.h"

#include "editors/memberedit/membernames.h"
#include "platform/codepage.h"

#include <algorithm>

QList<TParamRow> ParamRowsOf(const TByteLines &Lines)
{
    QList<TParamRow> rows;
    for (const QByteArray &line : Lines) {
        // Only the first "=" separates: "A=B=C" gives the name A and the value "B=C". A line
        // without one is all name.
        const int eq = line.indexOf('=');
        rows.append(eq < 0 ? TParamRow{line, {}} : TParamRow{line.left(eq), line.mid(eq + 1)});
    }
    return rows;
}

TByteLines ParamLinesOf(const QList<TParamRow> &Rows)
{
    TByteLines lines;
    // Rows without a name are dropped. A name without a value is written with its "=", so a line
    // "X" comes back as "X=".
    for (const TParamRow &r : Rows)
        if (!r.Name.isEmpty())
            lines.append(r.Name + '=' + r.Value);
    return lines;
}

QByteArray NewParamRowName(const QList<TParamRow> &Rows)
{
    return FirstFreeName("Parameter%d",
                         [&](const QByteArray &n) {
                             // Letter case is ignored here: a row "parameter1" makes the new name
                             // Parameter2.
                             return std::any_of(Rows.begin(), Rows.end(), [&](const TParamRow &r) {
                                 return r.Name.compare(n, Qt::CaseInsensitive) == 0;
                             });
                         })
        .value_or("DefaultParam");
}

namespace {

int LineNamed(const TByteLines &Lines, const QByteArray &Name)
{
    for (int i = 0; i < Lines.size(); ++i) {
        const int eq = Lines[i].indexOf('=');
        // The comparison is exact, in letter case and in blanks around the name.
        if ((eq < 0 ? Lines[i] : Lines[i].left(eq)) == Name)
            return i;
    }
    return -1;
}

QList<QByteArray> CommaItems(const QByteArray &Text)
{
    QList<QByteArray> out;
    for (const QByteArray &raw : Text.split(',')) {
        // Blank items vanish, so " A, ,B" gives A and B, and an empty text gives an empty list.
        const QByteArray item = raw.trimmed();
        if (!item.isEmpty())
            out.append(item);
    }
    return out;
}

TPickerLists Pick(const QByteArray &FieldText, const QList<QByteArray> &Candidates)
{
    TPickerLists lists;
    lists.Used = CommaItems(FieldText);
    // Used keeps the order of the field, including names that are not among the candidates.
    // Candidates are offered in their own order, each once, which lets callers pass duplicates.
    for (const QByteArray &c : Candidates)
        if (!lists.Used.contains(c) && !lists.Offered.contains(c))
            lists.Offered.append(c);
    return lists;
}

} // namespace

void SetParameterLine(TByteLines &Lines, const QByteArray &Name, const QByteArray &Value)
{
    const int i = LineNamed(Lines, Name);
    // Replaces the first line of that name in place, so the order of the parameters is kept; a new
    // name goes to the end.
    if (i >= 0)
        Lines[i] = Name + '=' + Value;
    else
        Lines.append(Name + '=' + Value);
}

void RemoveParameterLine(TByteLines &Lines, const QByteArray &Name)
{
    // Removes each line of that name. The search starts over every time because a removal shifts
    // the lines behind it.
    for (int i = LineNamed(Lines, Name); i >= 0; i = LineNamed(Lines, Name))
        Lines.removeAt(i);
}

QString ForeignKeyMissingPart(const TForeignKeyFields &Fields)
{
    // The first gap decides the message, so with several parts missing the properties are named
    // first.
    if (Fields.UsedProperties.isEmpty())
        return QStringLiteral("At least one property is required.");
    if (Fields.ReferencedClass.trimmed().isEmpty())
        return QStringLiteral("Reference class is required.");
    if (Fields.ReferencedKey.trimmed().isEmpty())
        return QStringLiteral("Reference key is required.");
    if (Fields.Name.trimmed().isEmpty())
        return QStringLiteral("Foreign Key name field is required.");
    return {};
}

// Checks nothing itself; ForeignKeyMissingPart tells beforehand whether the required parts are
// there. Fields of Key not set here keep their values.
void StoreForeignKey(const TForeignKeyFields &Fields, TForeignKey &Key)
{
    Key.Description = Fields.Description.trimmed();
    Key.Name = Fields.Name.trimmed();
    Key.OnDelete = Fields.OnDelete.trimmed();
    Key.OnUpdate = Fields.OnUpdate.trimmed();
    Key.Properties = Fields.UsedProperties.join(',');
    Key.ReferencedClass = Fields.ReferencedClass.trimmed();
    Key.ReferencedKey = Fields.ReferencedKey.trimmed();
    Key.SqlName = Fields.SqlName.trimmed();
}

void ForeignKeyPropertyLists(const TForeignKey &Key, const QList<QByteArray> &ClassProperties,
                             QList<QByteArray> &Available, QList<QByteArray> &Used)
{
    // With Properties "B, A" and class properties A, B, C, Used becomes B, A and Available C. A
    // used name stays in Used even if the class has no such property.
    Used = CommaItems(Key.Properties);
    Available.clear();
    for (const QByteArray &p : ClassProperties)
        if (!Used.contains(p) && !Available.contains(p))
            Available.append(p);
}

TCacheUDLTextDefinition NewUDLTextRecord(const TCacheUDLTexts &Texts)
{
    TCacheUDLTextDefinition text;
    text.Name = "DefName";
    if (Texts.Count() > 0) {
        // Starts from a real number instead of 0, so negative ones work too: -5 and -3 give -2.
        // Without any texts the record keeps its default number.
        int largest = Texts[0].SequenceNumber;
        for (const TCacheUDLTextDefinition &t : Texts)
            largest = std::max(largest, t.SequenceNumber);
        text.SequenceNumber = largest + 1;
    }
    return text;
}

int UDLNumber(const QByteArray &Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    // Text that is no number, or does not fit an int, counts as 0: " 12 " gives 12, "12a" gives 0.
    return ok ? n : 0;
}

TPickerLists CompileAfterLists(const QByteArray &FieldText, const QList<QByteArray> &LoadedClassNames)
{
    return Pick(FieldText, LoadedClassNames);
}

TPickerLists ImportLists(const QByteArray &FieldText, const QList<QByteArray> &LoadedClassNames)
{
    QList<QByteArray> packages;
    for (const QByteArray &name : LoadedClassNames) {
        const int dot = name.lastIndexOf('.');
        // "Shop.Model.Item" yields the package "Shop.Model"; a name without a dot yields none.
        // Several classes of a package repeat it, and Pick drops the repeats.
        if (dot > 0)
            packages.append(name.left(dot));
    }
    return Pick(FieldText, packages);
}

TSuperclassPicker::TSuperclassPicker(const QList<QByteArray> &LoadedClassNames, const QByteArray &CurrentList,
                                     std::function<QByteArray(const QByteArray &)> Qualify)
    : FLoaded(LoadedClassNames), FQualify(std::move(Qualify)), FCurrent(CommaItems(CurrentList))
{
    // Check marks are stored in the spelling of the loaded list, so that Checked and Result can
    // compare exactly. Entries that are not loaded get no mark.
    for (const QByteArray &c : FCurrent) {
        const auto loaded = LoadedOf(c);
        if (loaded != FLoaded.cend() && !FChecked.contains(*loaded))
            FChecked.append(*loaded);
    }
}

QList<QByteArray>::const_iterator TSuperclassPicker::LoadedOf(const QByteArray &Entry) const
{
    const auto same = [](const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    const QByteArray qualified = FQualify ? FQualify(Entry) : Entry;
    // An entry matches as written or in its qualified form, whatever the letter case; the first
    // match in the loaded list wins. The end iterator means that the class is not loaded.
    return std::find_if(FLoaded.cbegin(), FLoaded.cend(),
                        [&](const QByteArray &n) { return same(n, Entry) || same(n, qualified); });
}

QList<QByteArray> TSuperclassPicker::Shown(const QString &Filter) const
{
    const QByteArray f = FromUnicode(Filter).toLower();
    QList<QByteArray> out;
    // Filtering only narrows the view: check marks of hidden names stay as they are.
    for (const QByteArray &name : FLoaded)
        if (f.isEmpty() || name.toLower().contains(f))
            out.append(name);
    return out;
}

bool TSuperclassPicker::Checked(const QByteArray &Name) const { return FChecked.contains(Name); }

void TSuperclassPicker::SetChecked(const QByteArray &Name, bool Checked)
{
    // Only loaded names can be checked, and each is held once.
    if (Checked && !FChecked.contains(Name) && FLoaded.contains(Name))
        FChecked.append(Name);
    else if (!Checked)
        FChecked.removeAll(Name);
}

QByteArray TSuperclassPicker::Result() const
{
    QList<QByteArray> out;
    // The old entries come first, in their old order. One that is not loaded is kept as written,
    // since it has no check mark that could speak for it; a loaded one stays only while checked.
    for (const QByteArray &c : FCurrent) {
        const auto loaded = LoadedOf(c);
        if (loaded == FLoaded.cend())
            out.append(c);
        else if (FChecked.contains(*loaded) && !out.contains(*loaded))
            out.append(*loaded);
    }
    // Newly checked names follow in the order of the loaded list. From "B,X,A" with A, B and C
    // loaded, unchecking B and checking C gives "X,A,C".
    for (const QByteArray &name : FLoaded)
        if (FChecked.contains(name) && !out.contains(name))
            out.append(name);
    return out.join(',');
}
