/*
 * Asks which classes to delete and, with a separate message box, whether to delete each one. The
 * list shows the given names with ".cls" added, and Chosen returns the selected entries in that
 * same form, so the caller gets suffixed names although it passed bare ones.
 */
#include "deleteclassesdialog.h"

#include "platform/codepage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TDeleteClassesDialog::TDeleteClassesDialog(const QByteArrayList &classNames, const QByteArray &proposed,
                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DeleteClassesDialog"));
    setWindowTitle(QStringLiteral("Delete classes..."));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Class Definitions (*.cls)"));
    FItems = new QListWidget;
    FItems->setObjectName(QStringLiteral("ItemsList"));
    FItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(FItems);
    FItems->setAccessibleName(label->text());
    for (const QByteArray &name : classNames) {
        auto *item = new QListWidgetItem(ToUnicode(name + ".cls"), FItems);
        // The proposal must carry the suffix to match: "A.B.cls" finds class "A.B", while "A.B"
        // alone finds nothing.
        if (!proposed.isEmpty() && name + ".cls" == proposed) {
            item->setSelected(true);
            // Also moves the keyboard position there, so the arrow keys start from the proposed
            // class.
            FItems->setCurrentItem(item);
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Just the caption changes; the button keeps its Ok role, so it still raises accepted.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Delete"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(FItems);
    layout->addWidget(buttons);
}

QByteArrayList TDeleteClassesDialog::Chosen() const
{
    QByteArrayList chosen;
    // Walking by row returns the names in list order, whatever order they were clicked in. The
    // result is empty when Delete was pressed with nothing selected.
    for (int i = 0; i < FItems->count(); ++i)
        if (FItems->item(i)->isSelected())
            chosen.append(FromUnicode(FItems->item(i)->text()));
    return chosen;
}

TClassOperations::TDeleteAnswer AskDeleteClass(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, parent ? parent->window()->windowTitle() : QString(), question,
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("OverwriteForm"));
    // Two buttons share YesRole, so the answer is told by comparing the clicked button's pointer
    // and not by role.
    QAbstractButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QAbstractButton *all = box.addButton(QStringLiteral("Yes to &All"), QMessageBox::YesRole);
    QAbstractButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == yes)
        return TClassOperations::TDeleteAnswer::Yes;
    if (box.clickedButton() == all)
        return TClassOperations::TDeleteAnswer::YesToAll;
    if (box.clickedButton() == no)
        return TClassOperations::TDeleteAnswer::No;
    // Cancel ends here, and so does closing the box without pressing a button.
    return TClassOperations::TDeleteAnswer::Cancel;
}
