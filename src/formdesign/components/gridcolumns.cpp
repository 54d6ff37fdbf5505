/*
 * Holds the columns of a button grid and turns raw cell texts into display text and sort order. A
 * change made through a column's setters travels through Changed to the collection's Update, which
 * calls OnUpdate unless a bulk copy is running. SavedWidth and the two colours are plain members,
 * so writing them notifies nobody. FormatCellText and CompareCellTexts are independent of the
 * columns and choose their reading of the text by column type alone.
 */
#include "formdesign/components/gridcolumns.h"

#include "connection/textfunctions.h"
#include "platform/codepage.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

// ---------------------------------------------------------------- TGridColumn

template <class T> void TGridColumn::Set(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    Changed();
}

void TGridColumn::SetCaption(const QString &value) { Set(FCaption, value); }
void TGridColumn::SetAlignment(TAlignment value) { Set(FAlignment, value); }
void TGridColumn::SetColumnType(TColumnType value) { Set(FColumnType, value); }
void TGridColumn::SetWidth(int value) { Set(FWidth, value); }
void TGridColumn::SetVisible(bool value) { Set(FVisible, value); }
void TGridColumn::SetState(TColumnState value) { Set(FState, value); }

void TGridColumn::Changed()
{
    // A column created without a collection has nobody to notify.
    if (FCollection)
        FCollection->Update(this);
}

QString TGridColumn::DisplayName() const
{
    return FCaption.isEmpty() ? QStringLiteral("TGridColumn") : FCaption;
}

int TGridColumn::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TGridColumn::SetIndex(int value)
{
    // Index gives -1 for a column that is not in a collection, and a target outside the list is
    // ignored. Move itself reports nothing, so the notice is sent from here.
    const int current = Index();
    if (FCollection && current >= 0 && value != current && value >= 0 && value < FCollection->Count()) {
        FCollection->Move(current, value);
        Changed();
    }
}

// Writes the members directly, so six copied values cause one notice instead of up to six. The
// notice goes out even if nothing differed. SavedWidth and the colours are not copied.
void TGridColumn::Assign(const TGridColumn &source)
{
    FColumnType = source.FColumnType;
    FCaption = source.FCaption;
    FAlignment = source.FAlignment;
    FState = source.FState;
    FWidth = source.FWidth;
    FVisible = source.FVisible;
    Changed();
}

// Hiding a column of width 80 saves 80 and returns 0. If its width is then set to 0, showing it
// again returns 80. A hidden column whose width is already 0 keeps the earlier saved value, which
// would otherwise be lost.
int TGridColumn::AppliedWidth()
{
    if (!FVisible) {
        if (FWidth != 0)
            SavedWidth = FWidth;
        return 0;
    }
    return FWidth != 0 ? FWidth : SavedWidth;
}

// ---------------------------------------------------------------- TGridColumns

TGridColumn *TGridColumns::Add()
{
    FItems.push_back(std::make_unique<TGridColumn>(this));
    TGridColumn *column = FItems.back().get();
    // Sent after the insertion, so a listener can already find the column and its index.
    Update(column);
    return column;
}

TGridColumn *TGridColumns::Items(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

int TGridColumns::IndexOf(const TGridColumn *column) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == column)
            return i;
    return -1;
}

void TGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // After the erase, "to" counts in the shortened list, which makes it the column's final index:
    // moving A from 0 to 2 in A B C D gives B C A D.
    auto item = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
}

void TGridColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
    // The column is already freed, so null is passed instead of a pointer to it.
    Update(nullptr);
}

void TGridColumns::Clear()
{
    FItems.clear();
    Update(nullptr);
}

void TGridColumns::Assign(const TGridColumns &source)
{
    if (&source == this)
        return;
    // Add and the column's Assign would each notify for every column. The raised counter silences
    // them, and the single null notice follows once the list is complete.
    ++FUpdating;
    FItems.clear();
    for (int i = 0; i < source.Count(); ++i)
        Add()->Assign(*source.Items(i));
    --FUpdating;
    Update(nullptr);
}

void TGridColumns::Update(TGridColumn *column)
{
    if (FUpdating == 0 && OnUpdate)
        OnUpdate(column);
}

// ---------------------------------------------------------------- cell texts

namespace {

// A number with '.' as its decimal separator; 0 for anything else (and for what overflows).
double NumberValue(const QByteArray &text)
{
    bool ok = false;
    // QByteArray parses in the C locale, so the user's decimal separator has no influence here.
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 IntegerValue(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// "days,seconds": each part its integer value, 0 when it is not one.
std::pair<qint64, qint64> HorologParts(const QByteArray &text)
{
    // Only the first comma splits: "58000,3600" gives 58000 and 3600, but in "58000,3600,5" the
    // second part is "3600,5", which is not an integer and becomes 0.
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return {IntegerValue(text), 0};
    return {IntegerValue(text.left(comma)), IntegerValue(text.mid(comma + 1))};
}

// $HOROLOG day 0 is 31 December 1840.
const qint64 HorologJulianDay = QDate(1840, 12, 31).toJulianDay();

// Needs only operator<, so it also works on the day and seconds pairs, which compare by day first.
template <class T> int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

QString FormatCellText(TColumnType type, const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    const QLocale locale;
    switch (type) {
    case ctString:
        return ToUnicode(text);
    case ctInteger: {
        // Rounded half to even, the way the current rounding mode does it.
        const double rounded = std::nearbyint(NumberValue(text));
        // The limit lies just below the largest qint64, about 9.22e18. Converting a larger double
        // to an integer would be undefined, so such values are printed directly.
        if (std::fabs(rounded) >= 9.2e18)
            return QString::number(rounded, 'f', 0);
        return QString::number(qint64(rounded));
    }
    case ctDouble: {
        QString number = QString::number(NumberValue(text), 'g', 15);
        number.replace(QLatin1Char('.'), locale.decimalPoint());
        return InsertThousandSeparators(number, true, locale.groupSeparator(), locale.decimalPoint());
    }
    case ctCurrency: {
        // std::round takes halves away from zero, unlike the integer case: 0.03125 becomes 0.0313.
        // The locale's own number of decimals is applied afterwards.
        const double value = std::round(NumberValue(text) * 10000.0) / 10000.0;
        // The locale's currency layout and decimals with a marker in place of the symbol.
        const QString marker(QChar(0xE000));
        // An empty symbol would make Qt insert the locale's own currency symbol. A private-use
        // character can be removed without hitting real text, and trimming drops the space that
        // may have stood beside it.
        return locale.toCurrencyString(value, marker).remove(marker).trimmed();
    }
    case ctDate: {
        const auto [days, seconds] = HorologParts(text);
        // Days outside what a date can hold show as day 0.
        const qint64 julian = std::abs(days) < 100000000 ? HorologJulianDay + days : HorologJulianDay;
        const QDate date = QDate::fromJulianDay(julian);
        // An explicit 0 is treated like a missing time part, so midnight shows as the date alone.
        if (seconds == 0)
            return locale.toString(date, QLocale::ShortFormat);
        // Seconds are limited to 100000 days either way, which bounds the shift. They are added to
        // midnight, so "1,3600" is 1 January 1841 at 01:00, and negative values or those past one
        // day move into a neighbouring date.
        const qint64 secs = std::clamp<qint64>(seconds, -86400LL * 100000, 86400LL * 100000);
        return locale.toString(QDateTime(date, QTime(0, 0)).addSecs(secs), QLocale::ShortFormat);
    }
    }
    return ToUnicode(text);
}

int CompareCellTexts(TColumnType type, const QByteArray &a, const QByteArray &b)
{
    switch (type) {
    case ctString: {
        // Built once per thread on first use, so a later change of the default locale does not
        // reach it.
        static thread_local QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        const int r = collator.compare(ToUnicode(a).toLower(), ToUnicode(b).toLower());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case ctInteger: {
        const auto integerPart = [](const QByteArray &t) {
            // The fraction is cut off, not rounded as in FormatCellText: "12.1" and "12.9" compare
            // as equal.
            const qsizetype dot = t.indexOf('.');
            return IntegerValue(dot < 0 ? t : t.left(dot));
        };
        return Sign(integerPart(a), integerPart(b));
    }
    case ctDouble:
    case ctCurrency:
        // An empty or non-numeric text counts as 0, so it ranks equal to "0" even though the empty
        // one displays as blank.
        return Sign(NumberValue(a), NumberValue(b));
    case ctDate:
        return Sign(HorologParts(a), HorologParts(b));
    }
    // A type outside the enumeration makes all texts equal.
    return 0;
}
