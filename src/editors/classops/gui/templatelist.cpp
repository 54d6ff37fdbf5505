/*
 * Holds the parts shared by the two template dialogs: filling the list, showing a template's
 * details, and making the filter box and the button row. The list items carry the template names,
 * and those names are the keys for the later lookups of class and description.
 */
#include "templatelist.h"

#include "editors/classops/classtemplates.h"
#include "platform/codepage.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

void FillTemplateList(TClassTemplates &templates, QListWidget *list, const QLineEdit *filter)
{
    // The text is copied before the list is cleared, because clear deletes the item it belongs to.
    const QString chosen = list->currentItem() ? list->currentItem()->text() : QString();
    list->clear();
    for (const QByteArray &name : templates.List(filter->text()))
        list->addItem(ToUnicode(name));
    // A choice still listed stays chosen (the dialog shown again after a refused name keeps it).
    if (QListWidgetItem *again = chosen.isEmpty() ? nullptr : list->findItems(chosen, Qt::MatchExactly).value(0))
        list->setCurrentItem(again);
}

bool ShowTemplateDetails(TClassTemplates &templates, const QListWidget *list, QLabel *className,
                         QPlainTextEdit *description)
{
    const QListWidgetItem *item = list->currentItem();
    // Returning before anything is written leaves the shown details as they were.
    if (!item)
        return false;
    const QByteArray name = FromUnicode(item->text());
    className->setText(ToUnicode(templates.ClassName(name)));
    // The server's CR LF becomes a plain line feed for the memo, so "a\r\nb" is set as "a\nb".
    description->setPlainText(
        ToUnicode(templates.Description(name)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    return true;
}

QLineEdit *NewTemplateFilter()
{
    auto *filter = new QLineEdit;
    filter->setObjectName(QStringLiteral("EditFoundTemp"));
    filter->setToolTip(QStringLiteral("Фильтр шаблонов"));
    filter->setAccessibleName(QStringLiteral("Фильтр шаблонов"));
    return filter;
}

QHBoxLayout *NewOkCancelRow(QDialog *dialog, const QString &okText, const QString &okName, QPushButton **okButton)
{
    // The layout and its buttons have no parent yet; they get one when the caller adds the row to
    // the dialog's layout.
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(okText);
    ok->setObjectName(okName);
    // Makes Enter press OK from the dialog's input fields.
    ok->setDefault(true);
    *okButton = ok;
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}
