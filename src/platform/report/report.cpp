/*
 * Writes a report as a stream of framed records, reads it back, and finds field expressions in
 * text. The records carry no nesting of their own: a band belongs to the page record before it and
 * an object to the band before it, so the order of writing matters. Loading builds a separate page
 * list and stops at the first fault through Fail, which throws. ParseFieldExpression and
 * SplitMemoText share ExpressionAt, so both accept the same syntax.
 */
#include "platform/report/report.h"

#include "listcodec/cachelist.h"

#include <QtEndian>

namespace {

constexpr char Magic[] = "KRPT";
// Four bytes of magic and two of version.
constexpr int HeaderSize = 6;
// Bounds the length read from the stream before that many bytes are copied.
constexpr quint32 MaxRecord = 65536;

// Plain ASCII ranges, so an accented letter ends a name.
bool IsNameStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsNameChar(QChar c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

void AppendRecord(QByteArray &out, const QList<TListValue> &values)
{
    // Framed element by element: a long memo may pass the list builder's 32 KB while each element
    // stays within its 64 KB frame.
    QByteArray list;
    for (const TListValue &value : values)
        list.append(TCacheList::Frame(TCacheList::EncodeValue(value)));
    char length[4];
    qToLittleEndian<quint32>(quint32(list.size()), length);
    out.append(length, 4);
    out.append(list);
}

[[noreturn]] void Fail(const QString &why)
{
    throw EReportError(QStringLiteral("The report cannot be read: %1.").arg(why));
}

int Extent(const TCacheList &record, int item)
{
    // Digits too large for 64 bits also leave number false and are reported as not a number.
    // Values from 0 to 20000 pass; -1 and 20001 do not.
    bool number = false;
    const qint64 v = record.Item(item).toLongLong(&number);
    if (!number)
        Fail(QStringLiteral("a size is not a number"));
    if (v < 0 || v > TfrReport::MaxExtent)
        Fail(QStringLiteral("a size is out of range"));
    return int(v);
}

QString Text(const TCacheList &record, int item)
{
    const QString text = QString::fromUtf8(record.Item(item));
    // The limit counts UTF-16 units after decoding, not the bytes in the record.
    if (text.size() > TfrReport::MaxText)
        Fail(QStringLiteral("a text is too long"));
    return text;
}

} // namespace

void TfrReport::Clear()
{
    Name = DefaultName();
    Pages = {TfrPage()};
}

int TfrReport::BandCount() const
{
    int n = 0;
    for (const TfrPage &page : Pages)
        n += int(page.Bands.size());
    return n;
}

int TfrReport::ViewCount() const
{
    int n = 0;
    for (const TfrPage &page : Pages)
        for (const TfrBand &band : page.Bands)
            n += int(band.Views.size());
    return n;
}

QByteArray TfrReport::SaveToStream() const
{
    QByteArray out(Magic, 4);
    char version[2];
    qToLittleEndian<quint16>(Version, version);
    out.append(version, 2);
    // Indexed by TfrViewKind, so the order must follow the enum; LoadFromStream maps the same
    // letters back.
    static const char *const kinds[] = {"M", "I", "L"};
    for (const TfrPage &page : Pages) {
        AppendRecord(out, {"P", page.Width, page.Height, page.Margin});
        for (const TfrBand &band : page.Bands) {
            AppendRecord(out, {"B", int(band.Type), band.Height, band.DataSet.toUtf8()});
            // Width and height are stored instead of the right and bottom edges, since
            // QRect::right() is left + width - 1 and loading passes the sizes back to the
            // constructor.
            for (const TfrView &v : band.Views)
                AppendRecord(out, {kinds[int(v.Kind)], v.Name.toUtf8(), v.Bounds.left(), v.Bounds.top(),
                                   v.Bounds.width(), v.Bounds.height(), v.Text.toUtf8()});
        }
    }
    AppendRecord(out, {"E"});
    return out;
}

void TfrReport::LoadFromStream(const QByteArray &data)
{
    if (data.size() < HeaderSize || !data.startsWith(Magic))
        Fail(QStringLiteral("it is not a report of this studio"));
    const quint16 version = qFromLittleEndian<quint16>(data.constData() + 4);
    if (version != Version)
        Fail(QStringLiteral("its version %1 is not known").arg(version));
    QList<TfrPage> pages;
    int bands = 0, views = 0;
    bool ended = false;
    qsizetype pos = HeaderSize;
    while (pos < data.size()) {
        if (ended)
            Fail(QStringLiteral("data follows its end"));
        if (data.size() - pos < 4)
            Fail(QStringLiteral("a record is cut short"));
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + pos);
        pos += 4;
        // Checked before mid(), which would quietly return fewer bytes when the length runs past
        // the end. The check above keeps the subtraction from going negative.
        if (length == 0 || length > MaxRecord || length > quint64(data.size() - pos))
            Fail(QStringLiteral("a record is cut short"));
        const TCacheList record(data.mid(pos, length));
        pos += length;
        const int count = record.Count();
        if (count == 0)
            Fail(QStringLiteral("a record is damaged"));
        const QByteArray kind = record.Item(1);
        // Letter and item count are tested together, so a known letter with the wrong number of
        // items falls through to the last branch and is refused.
        if (kind == "E" && count == 1) {
            ended = true;
        } else if (kind == "P" && count == 4) {
            if (pages.size() >= MaxPages)
                Fail(QStringLiteral("it has more than %1 pages").arg(MaxPages));
            TfrPage page;
            page.Width = Extent(record, 2);
            page.Height = Extent(record, 3);
            page.Margin = Extent(record, 4);
            // At least one unit must remain between the margins: a margin of 38 needs a page of 77
            // or more each way.
            if (page.Width < 2 * page.Margin + 1 || page.Height < 2 * page.Margin + 1)
                Fail(QStringLiteral("a page is smaller than its margins"));
            pages.append(page);
        } else if (kind == "B" && count == 4) {
            if (pages.isEmpty())
                Fail(QStringLiteral("a band stands outside a page"));
            // Counted across all pages; the counter does not restart with a new page.
            if (++bands > MaxBands)
                Fail(QStringLiteral("it has more than %1 bands").arg(MaxBands));
            TfrBand band;
            const int type = Extent(record, 2);
            // Tested before the cast, so no value outside the enum gets into a band. Extent has
            // already refused negative numbers.
            if (type > int(TfrBandType::btPageFooter))
                Fail(QStringLiteral("a band's type is not known"));
            band.Type = TfrBandType(type);
            band.Height = Extent(record, 3);
            band.DataSet = Text(record, 4);
            pages.last().Bands.append(band);
        } else if ((kind == "M" || kind == "I" || kind == "L") && count == 7) {
            if (pages.isEmpty() || pages.last().Bands.isEmpty())
                Fail(QStringLiteral("an object stands outside a band"));
            if (++views > MaxViews)
                Fail(QStringLiteral("it has more than %1 objects").arg(MaxViews));
            TfrView view;
            view.Kind = kind == "M" ? TfrViewKind::vkMemo : kind == "I" ? TfrViewKind::vkPicture : TfrViewKind::vkLine;
            view.Name = Text(record, 2);
            view.Bounds = QRect(Extent(record, 3), Extent(record, 4), Extent(record, 5), Extent(record, 6));
            view.Text = Text(record, 7);
            pages.last().Bands.last().Views.append(view);
        } else {
            Fail(QStringLiteral("a record is not known"));
        }
    }
    // A stream cut exactly between two records passes every length check; only the missing "E"
    // record reveals it.
    if (!ended)
        Fail(QStringLiteral("it is cut short"));
    if (pages.isEmpty())
        Fail(QStringLiteral("it has no page"));
    // Nothing in the report is touched before this point, so a failed load leaves it as it was.
    Pages = pages;
}

QString FieldExpression(const QString &dataSet, const QString &field)
{
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the data set name
    // stays as text.
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

namespace {

// The expression starting at text[from] == '['; its length in end (past ']'), invalid when none.
TfrFieldRef ExpressionAt(const QString &text, qsizetype from, qsizetype &end)
{
    // In [Orders."Total"] the name scan stops at the dot, index 7, the closing quote is found at
    // 14, and end becomes 16.
    qsizetype i = from + 1;
    if (i >= text.size() || !IsNameStart(text[i]))
        return {};
    while (i < text.size() && IsNameChar(text[i]))
        ++i;
    const QString dataSet = text.mid(from + 1, i - from - 1);
    if (i + 1 >= text.size() || text[i] != u'.' || text[i + 1] != u'"')
        return {};
    const qsizetype close = text.indexOf(QStringLiteral("\"]"), i + 2);
    if (close < 0)
        return {};
    const QString field = text.mid(i + 2, close - i - 2);
    // The search for the closing pair can run into a later expression: in [A."b" [C."d"] it yields
    // a field containing quotes, which is refused here. SplitMemoText then still finds [C."d"] by
    // itself.
    if (field.isEmpty() || field.contains(u'"') || field.contains(u']'))
        return {};
    end = close + 2;
    return {dataSet, field};
}

} // namespace

TfrFieldRef ParseFieldExpression(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (!t.startsWith(u'['))
        return {};
    TfrFieldRef ref = ExpressionAt(t, 0, end);
    // A failed parse leaves end at 0, which cannot equal the size of a text starting with '['.
    // Text after the expression makes the sizes differ too.
    return end == t.size() ? ref : TfrFieldRef();
}

QList<TfrTextPart> SplitMemoText(const QString &text)
{
    QList<TfrTextPart> parts;
    QString plain;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = 0;
        if (text[i] == u'[') {
            const TfrFieldRef ref = ExpressionAt(text, i, end);
            if (ref.IsValid()) {
                // Pending plain text goes out first to keep the parts in reading order: Sum:
                // [A."b"] EUR gives three parts.
                if (!plain.isEmpty())
                    parts.append({plain, {}});
                plain.clear();
                parts.append({text.mid(i, end - i), ref});
                i = end;
                continue;
            }
        }
        // A '[' that opens no expression counts as one plain character and the scan resumes right
        // behind it, so [[A."b"] gives "[" and then the expression.
        plain += text[i++];
    }
    if (!plain.isEmpty())
        parts.append({plain, {}});
    return parts;
}
