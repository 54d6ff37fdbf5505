/*
 * Maps a line edit's text to a date and back through the default locale's short format, keeping no
 * date apart from the text.
 */
#include "platform/gui/rxdateedit.h"

#include <QLocale>

TRxDateEdit::TRxDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setAccessibleName(tr("Date"));
    setPlaceholderText(DateFormat());
    connect(this, &QLineEdit::textEdited, this, &TRxDateEdit::DateEdited);
}

QString TRxDateEdit::DateFormat()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QDate TRxDateEdit::Date() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return {};
    QDate date = QLocale().toDate(t, QLocale::ShortFormat);
    // Two-digit years are read in the century around today.
    if (date.isValid() && date.year() < 1930 && !DateFormat().contains(QLatin1String("yyyy")))
        date = date.addYears(100);
    // Under a two-digit format a date read as 1929 comes back as 2029, while 1930 stays; an
    // unreadable text returns an invalid date.
    return date;
}

void TRxDateEdit::SetDate(const QDate &date)
{
    setText(date.isValid() ? QLocale().toString(date, DateFormat()) : QString());
}
