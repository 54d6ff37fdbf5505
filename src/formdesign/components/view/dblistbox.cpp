/*
 * Keeps a list's current row and a field's text in step; a change of row is reported as a user
 * change.
 */
#include "formdesign/components/view/dblistbox.h"

TDBListBox::TDBListBox(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data list"));
    FReadOnly = true;
    connect(this, &QListWidget::currentRowChanged, this, [this] { UserChange(); });
}

void TDBListBox::SelectText(const QString &text)
{
    const QList<QListWidgetItem *> found = findItems(text, Qt::MatchExactly);
    // Of several items with the same text, the first is selected.
    setCurrentRow(found.isEmpty() ? -1 : row(found.first()));
}

void TDBListBox::ShowValue(TFField *field, TBindState)
{
    if (field)
        SelectText(field->GetAsString());
}

void TDBListBox::StoreValue(TFField *field)
{
    if (QListWidgetItem *item = currentItem())
        field->SetAsString(item->text());
}
