/*
 * Builds form rows in which one caption serves as label text, keyboard shortcut and accessible
 * name. Edit and List create their control and hand it to Row, which names it and adds it to the
 * form.
 */
#include "platform/gui/formrows.h"

#include "platform/gui/controlhelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QWidget *TFormRows::Row(QWidget *Control, const char *Name, const QString &Caption)
{
    Control->setObjectName(QString::fromLatin1(Name));
    Control->setAccessibleName(AccessibleCaption(Caption));
    auto *label = new QLabel(Caption, FForm->parentWidget());
    // With the buddy set, a '&' letter in the caption moves the focus to the control.
    label->setBuddy(Control);
    FForm->addRow(label, Control);
    return Control;
}

QLineEdit *TFormRows::Edit(const char *Name, const QString &Caption, bool ReadOnly)
{
    auto *edit = new QLineEdit(FForm->parentWidget());
    edit->setReadOnly(ReadOnly);
    Row(edit, Name, Caption);
    return edit;
}

QComboBox *TFormRows::List(const char *Name, const QString &Caption, const QStringList &Items)
{
    auto *box = new QComboBox(FForm->parentWidget());
    box->addItems(Items);
    // addItems has made the first item current; -1 leaves the list without a choice.
    box->setCurrentIndex(-1);
    Row(box, Name, Caption);
    return box;
}

QPushButton *NamedButton(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAccessibleName(AccessibleCaption(Caption));
    return b;
}
