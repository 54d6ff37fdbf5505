#pragma once

#include <QLineEdit>

// A number edit as the designed forms' calculator edit: Value is the number shown, written
// with the locale's decimal separator and DecimalPlaces digits at most; a text that is not a
// number reads 0.
class TRxCalcEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TRxCalcEdit(QWidget *parent = nullptr);

    double Value() const;
    void SetValue(double value);
    int DecimalPlaces = 2;

signals:
    // The user changed the text.
    void ValueEdited();
};
