#pragma once

// Named controls for dialogs: every control gets its object name and an accessible name, so
// screen readers and UI-automation tools find it.

#include <QString>
#include <QStringList>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

class QWidget;

// A button whose object name and accessible name (its caption without '&') are set.
QPushButton *NamedButton(QWidget *Parent, const char *Name, const QString &Caption);

// Adds labelled rows to a form layout: each control gets its object name, a buddy label and
// the caption as its accessible name.
class TFormRows
{
public:
    explicit TFormRows(QFormLayout *Form) : FForm(Form) {}
    QFormLayout *Form() const { return FForm; }
    QWidget *Row(QWidget *Control, const char *Name, const QString &Caption);
    QLineEdit *Edit(const char *Name, const QString &Caption, bool ReadOnly = false);
    QComboBox *List(const char *Name, const QString &Caption, const QStringList &Items);

private:
    QFormLayout *FForm;
};
