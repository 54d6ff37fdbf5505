#pragma once

// Small builders the member dialogs share: named controls with their accessible names, the
// OK / Cancel row, and the conversions between server text and the controls' text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QDialog;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace dialogparts {

QString U(const QByteArray &serverText);
QByteArray S(const QString &text);
QList<QByteArray> S(const QStringList &texts);
QStringList U(const QList<QByteArray> &serverTexts);

// Object name and accessible name in one go; answers the widget.
template <typename W>
W *Named(W *widget, const QString &objectName, const QString &accessibleName);

QLineEdit *Edit(QFormLayout *form, const QString &name, const QString &caption);
QComboBox *Combo(QFormLayout *form, const QString &name, const QString &caption, const QStringList &items,
                 bool editable);
QPlainTextEdit *Memo(QWidget *parent, const QString &name, const QString &accessibleName);
QPushButton *Button(QWidget *parent, const QString &name, const QString &caption);
QTreeWidget *ReportList(QWidget *parent, const QString &name, const QString &accessibleName, const QStringList &columns,
                        const QList<int> &widths);
// Runs Work; a refusal (a text the server's code page cannot hold) is shown and answers false.
bool Guarded(const std::function<bool()> &Work);
// A "Description" tab holding a memo named DescriptionMemo; answers the memo.
QPlainTextEdit *DescriptionTab(QTabWidget *tabs);
// OK closes the dialog (accepted) when Check, guarded, answers true.
void AcceptWhen(QDialog *dialog, QPushButton *ok, std::function<bool()> Check);
// "&OK" (default) and the cancel button with that caption, wired to the slots given.
QWidget *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, const QString &cancelCaption);

} // namespace dialogparts

#include <QWidget>

template <typename W>
W *dialogparts::Named(W *widget, const QString &objectName, const QString &accessibleName)
{
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}
