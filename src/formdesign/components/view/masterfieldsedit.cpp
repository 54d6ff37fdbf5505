/*
 * Lets the user pick master fields by check box and turns the result into a MasterFields value.
 * EditDesignProperty builds a data set from the design and hands it to EditMasterFields, which
 * fetches the names, runs the dialog and writes the checked ones back to that data set. Names and
 * check marks travel as parallel lists, so their order must stay the same from SetChoices to
 * Checked.
 */
#include "formdesign/components/view/masterfieldsedit.h"

#include "formdesign/components/designeditors.h"
#include "formdesign/components/fdataset.h"
#include "platform/gui/messageboxes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMasterFieldsEdit::TMasterFieldsEdit(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("MasterFields editor"));
    setAccessibleName(windowTitle());
    auto *label = new QLabel(tr("&Available fields:"), this);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setAccessibleName(tr("Available fields"));
    label->setBuddy(CheckListBox1);
    auto *buttons = new QDialogButtonBox(this);
    Button1 = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    Button2 = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(CheckListBox1);
    layout->addWidget(buttons);
}

void TMasterFieldsEdit::SetChoices(const QStringList &names, const QList<bool> &checked)
{
    CheckListBox1->clear();
    // The item adds itself to the list box, which then owns it. A name without an entry in checked
    // starts unchecked, because value(i) gives false past the end.
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *item = new QListWidgetItem(names[i], CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.value(i) ? Qt::Checked : Qt::Unchecked);
    }
}

// One entry per row, in row order, so the result lines up with the names given to SetChoices.
QList<bool> TMasterFieldsEdit::Checked() const
{
    QList<bool> checked;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        checked << (CheckListBox1->item(i)->checkState() == Qt::Checked);
    return checked;
}

bool EditMasterFields(TFDataSet &dataSet, QWidget *parent)
{
    const TMasterFieldsChoice choice = MasterFieldsChoice(dataSet);
    if (!choice.Error.isEmpty()) {
        ShowMessageDialog(choice.Error, QMessageBox::Ok, TMsgDlgType::mtError);
        return false;
    }
    TMasterFieldsEdit dialog(parent);
    dialog.SetChoices(choice.Names, choice.Checked);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached on OK alone, so an error or Cancel leaves MasterFields as it was.
    dataSet.MasterFields = CheckedMasterFields(choice.Names, dialog.Checked());
    return true;
}

std::optional<QString> EditDesignProperty(const TFormObject &form, const TFormObject &component,
                                          const QByteArray &path, QWidget *parent,
                                          const TFormClassRegistry &registry)
{
    if (path != "MasterFields")
        return std::nullopt;
    const TDesignDataSet live = DesignDataSet(form, component, registry);
    if (!live.DataSet || !EditMasterFields(*live.DataSet, parent))
        return std::nullopt;
    // The form and component are const here: the new value reaches the design through the caller,
    // which gets it as the result.
    return live.DataSet->MasterFields;
}
