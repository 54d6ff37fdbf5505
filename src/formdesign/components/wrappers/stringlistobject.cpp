/*
 * Keeps the lines in one QList and wraps its edits in a Changing and Changed pair. Edits that take
 * an index check it first, so a bad index throws before a signal goes out or a line changes.
 * Between BeginUpdate and EndUpdate the single edits stay silent, and only the outermost pair
 * signals.
 */
#include "formdesign/components/wrappers/stringlistobject.h"

#include "connection/mobjectholder.h"
#include "formdesign/components/wrappers/mcomponent.h"

void TStringListObject::Check(int index) const
{
    if (index < 0 || index >= Count())
        throw EWrapperError(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringListObject::Changes()
{
    if (FUpdateCount == 0)
        emit Changing();
}

void TStringListObject::Changed_()
{
    if (FUpdateCount == 0)
        emit Changed();
}

// The last line gets its CR LF too, which SetText does not turn into an extra empty line, so the
// two round-trip.
QByteArray TStringListObject::Text() const
{
    QByteArray text;
    for (const TLine &l : FLines)
        text += l.Text + "\r\n";
    return text;
}

void TStringListObject::SetText(const QByteArray &text)
{
    Changes();
    FLines.clear();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        // Stops at either line end character; the two tests after it then skip CR, LF or CR LF as
        // one break. "a\r\nb\n\nc" gives a, b, an empty line and c.
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        FLines.append({text.mid(at, end - at), 0});
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end < text.size() && text[end] == '\n')
            ++end;
        at = end;
    }
    Changed_();
}

QByteArray TStringListObject::CommaText() const
{
    QByteArray out;
    for (const TLine &l : FLines) {
        // Testing out for emptiness is enough to place commas, because an empty line is written as
        // a pair of quotes and so leaves out non-empty.
        if (!out.isEmpty())
            out += ',';
        bool quote = l.Text.isEmpty();
        // Spaces, control characters, commas and quotes force quoting, and inner quotes are
        // doubled: the lines a b and c"d become "a b","c""d".
        for (char c : l.Text)
            quote |= c <= ' ' || c == ',' || c == '"';
        out += quote ? '"' + QByteArray(l.Text).replace("\"", "\"\"") + '"' : l.Text;
    }
    return out;
}

void TStringListObject::SetCommaText(const QByteArray &text)
{
    // Parsed in full before Changing goes out, so an exception while parsing leaves the list and
    // its listeners untouched.
    QList<TLine> lines;
    for (const QByteArray &item : TMObjectHolder::CommaTextItems(text))
        lines.append({item, 0});
    Changes();
    FLines = lines;
    Changed_();
}

QByteArray TStringListObject::Get(int index) const
{
    Check(index);
    return FLines[index].Text;
}

void TStringListObject::Put(int index, const QByteArray &line)
{
    Check(index);
    Changes();
    // Replaces the text only; the line keeps its object number.
    FLines[index].Text = line;
    Changed_();
}

qint64 TStringListObject::Object(int index) const
{
    Check(index);
    return FLines[index].Object;
}

void TStringListObject::PutObject(int index, qint64 object)
{
    Check(index);
    Changes();
    FLines[index].Object = object;
    Changed_();
}

int TStringListObject::AddObject(const QByteArray &line, qint64 object)
{
    // Inserting at Count() appends, so the new line's index is Count() - 1 afterwards.
    InsertObject(Count(), line, object);
    return Count() - 1;
}

void TStringListObject::InsertObject(int index, const QByteArray &line, qint64 object)
{
    // Count() itself is allowed here as the place behind the last line, though Check would refuse
    // it; hence the test before the call.
    if (index < 0 || index > Count())
        Check(index);
    Changes();
    FLines.insert(index, {line, object});
    Changed_();
}

void TStringListObject::Delete(int index)
{
    Check(index);
    Changes();
    FLines.removeAt(index);
    Changed_();
}

void TStringListObject::Exchange(int a, int b)
{
    Check(a);
    Check(b);
    Changes();
    FLines.swapItemsAt(a, b);
    Changed_();
}

void TStringListObject::Move(int from, int to)
{
    // Equal indexes return before the checks, without a signal.
    if (from == to)
        return;
    Check(from);
    Check(to);
    Changes();
    FLines.move(from, to);
    Changed_();
}

void TStringListObject::Clear()
{
    // An already empty list stays silent, unlike SetText with empty text, which signals.
    if (FLines.isEmpty())
        return;
    Changes();
    FLines.clear();
    Changed_();
}

void TStringListObject::AddStrings(const TStringListObject &other)
{
    const QList<TLine> lines = other.FLines; // the other list may be this one
    Changes();
    FLines += lines;
    Changed_();
}

void TStringListObject::Assign(const TStringListObject &other)
{
    if (&other == this)
        return;
    Changes();
    FLines = other.FLines;
    Changed_();
}

// Compares the texts, case included; object numbers do not count.
bool TStringListObject::Equals(const TStringListObject &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (FLines[i].Text != other.FLines[i].Text)
            return false;
    return true;
}

// First match, ignoring case; -1 when there is none.
int TStringListObject::IndexOf(const QByteArray &line) const
{
    for (int i = 0; i < Count(); ++i)
        if (FLines[i].Text.compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TStringListObject::IndexOfName(const QByteArray &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype eq = FLines[i].Text.indexOf('=');
        // A line without an equals sign has no name and is passed over; one that starts with the
        // sign has an empty name.
        if (eq >= 0 && FLines[i].Text.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TStringListObject::IndexOfObject(qint64 object) const
{
    for (int i = 0; i < Count(); ++i)
        if (FLines[i].Object == object)
            return i;
    return -1;
}

QByteArray TStringListObject::Name(int index) const
{
    const QByteArray line = Get(index);
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq);
}

QByteArray TStringListObject::Value(const QByteArray &name) const
{
    const int i = IndexOfName(name);
    // Cuts at the first equals sign, so for the line path=a=b the value of path is a=b.
    return i < 0 ? QByteArray() : FLines[i].Text.mid(FLines[i].Text.indexOf('=') + 1);
}

void TStringListObject::SetValue(const QByteArray &name, const QByteArray &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        AddObject(name + '=' + value);
    else
        Put(i, name + '=' + value);
}

void TStringListObject::BeginUpdate()
{
    // Calls nest: the count goes up each time, and only the step from 0 to 1 signals.
    if (FUpdateCount++ == 0)
        emit Changing();
}

void TStringListObject::EndUpdate()
{
    // The first test makes a surplus call harmless, as the count cannot fall below 0. Changed goes
    // out at the step to 0 even if no line was edited meanwhile.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        emit Changed();
}
