#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QCheckBox>

// A check box that is checked when its field's display text equals, ignoring case, one of the
// ';'-separated entries of ValueChecked. It is always read-only: a toggle shows the field again.
class TDBCheckBox : public TDBControl<QCheckBox>
{
    Q_OBJECT
public:
    static constexpr const char *DefaultValueChecked = "True;Yes;On;1";
    static constexpr const char *DefaultValueUnchecked = "False;No;Off;0";

    explicit TDBCheckBox(QWidget *parent = nullptr);
    bool ReadOnly() const { return true; }
    void SetReadOnly(bool) {}
    QString ValueChecked() const { return FValueChecked; }
    QString ValueUnchecked() const { return FValueUnchecked; }
    // An empty text is ignored.
    void SetValueChecked(const QString &value);
    void SetValueUnchecked(const QString &value);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    bool IsReadOnly() const override { return true; }

private:
    QString FValueChecked = QString::fromLatin1(DefaultValueChecked);
    QString FValueUnchecked = QString::fromLatin1(DefaultValueUnchecked);
};
