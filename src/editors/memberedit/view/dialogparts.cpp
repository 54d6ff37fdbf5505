/*
 * Builds the controls of the member dialogs and moves text between them and the server's encoding.
 * The builders parent what they create, so Qt deletes it with the dialog. Converting control text
 * to server text can be refused by an exception; code that does so from a signal runs inside
 * Guarded, which turns the refusal into a message and a false result. AcceptWhen ties that to the
 * OK button made by OkCancelRow.
 */
#include "editors/memberedit/view/dialogparts.h"

#include "editors/classpages/xdatafile.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dialogparts {

QString U(const QByteArray &serverText) { return ToUnicode(serverText); }

// Characters the server's code page cannot hold are refused with a message, never replaced.
QByteArray S(const QString &text) { return ServerTextOf(text, QStringLiteral("The text")); }

// The first text refused ends the whole conversion; no partial list comes back.
QList<QByteArray> S(const QStringList &texts)
{
    QList<QByteArray> out;
    for (const QString &t : texts)
        out.append(S(t));
    return out;
}

QStringList U(const QList<QByteArray> &serverTexts)
{
    QStringList out;
    for (const QByteArray &t : serverTexts)
        out.append(U(t));
    return out;
}

QLineEdit *Edit(QFormLayout *form, const QString &name, const QString &caption)
{
    // remove() changes the string in place, so it works on a copy and the row label keeps its '&'
    // and ':'. "Class:" gives the accessible name "Class".
    auto *edit = Named(new QLineEdit(form->parentWidget()), name, QString(caption).remove('&').remove(':'));
    form->addRow(caption, edit);
    return edit;
}

QComboBox *Combo(QFormLayout *form, const QString &name, const QString &caption, const QStringList &items,
                 bool editable)
{
    auto *combo = Named(new QComboBox(form->parentWidget()), name, QString(caption).remove('&').remove(':'));
    combo->setEditable(editable);
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one; this puts it back to no choice.
    combo->setCurrentIndex(-1);
    form->addRow(caption, combo);
    return combo;
}

QPlainTextEdit *Memo(QWidget *parent, const QString &name, const QString &accessibleName)
{
    return Named(new QPlainTextEdit(parent), name, accessibleName);
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = Named(new QPushButton(caption, parent), name, QString(caption).remove('&'));
    // In a dialog a focused push button would otherwise take the Enter key from the default
    // button.
    button->setAutoDefault(false);
    return button;
}

QTreeWidget *ReportList(QWidget *parent, const QString &name, const QString &accessibleName, const QStringList &columns,
                        const QList<int> &widths)
{
    auto *list = Named(new QTreeWidget(parent), name, accessibleName);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(false);
    // Columns beyond the end of widths keep their default width.
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

bool Guarded(const std::function<bool()> &Work)
{
    // A false from Work passes through without a message, so Work has to explain its own refusals.
    // Exceptions of other types are not caught here.
    try {
        return Work();
    } catch (const ETolvanException &e) {
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError);
        return false;
    }
}

QPlainTextEdit *DescriptionTab(QTabWidget *tabs)
{
    auto *description = new QWidget(tabs);
    auto *dv = new QVBoxLayout(description);
    auto *memo = Memo(description, QStringLiteral("DescriptionMemo"), QStringLiteral("Description"));
    dv->addWidget(memo);
    tabs->addTab(description, QStringLiteral("Description"));
    return memo;
}

void AcceptWhen(QDialog *dialog, QPushButton *ok, std::function<bool()> Check)
{
    // Check is kept in the connection, so whatever it captures must live as long as the dialog. A
    // false answer leaves the dialog open with its contents.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, Check = std::move(Check)] {
        if (Guarded(Check))
            dialog->accept();
    });
}

QWidget *OkCancelRow(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, const QString &cancelCaption)
{
    auto *row = new QWidget(dialog);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch();
    // Clicking OK does nothing until the caller connects it, normally with AcceptWhen; Cancel is
    // connected below. Both pointers are outputs and hold nothing usable before this call.
    ok = Named(new QPushButton(QStringLiteral("&OK"), row), QStringLiteral("Button1"), QStringLiteral("OK"));
    ok->setDefault(true);
    cancel = Named(new QPushButton(cancelCaption, row), QStringLiteral("Button2"), QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    h->addWidget(ok);
    h->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

} // namespace dialogparts
