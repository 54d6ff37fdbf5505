/*
 * Converts between a line edit's text and a number with the default locale; setting a value in
 * code emits no ValueEdited, since textEdited fires for user edits alone.
 */
#include "platform/gui/rxcalcedit.h"

#include <QLocale>

#include <cmath>

TRxCalcEdit::TRxCalcEdit(QWidget *parent) : QLineEdit(parent)
{
    setAccessibleName(tr("Number"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &TRxCalcEdit::ValueEdited);
}

double TRxCalcEdit::Value() const
{
    bool ok = false;
    const double value = QLocale().toDouble(text().trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0;
}

void TRxCalcEdit::SetValue(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString t = locale.toString(value, 'f', qMax(0, DecimalPlaces));
    // Trailing zeros of the fraction are not shown.
    const QString point = locale.decimalPoint();
    // With a point as separator, 12.50 becomes 12.5 and 3.00 becomes 3; a text without a
    // separator, such as 100, keeps its zeros.
    if (t.contains(point)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(point))
            t.chop(point.size());
    }
    setText(t);
}
