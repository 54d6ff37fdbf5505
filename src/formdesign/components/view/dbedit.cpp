/*
 * Binds a line edit to one field and holds back editing keys until the data set accepts edits. A
 * key that would change the text must pass CanModify, which asks for edit state, before QLineEdit
 * handles it; the textChanged that follows reports the user change.
 */
#include "formdesign/components/view/dbedit.h"

#include <QKeyEvent>

namespace {

bool ChangesText(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    // Enter, Tab and Escape carry at most control characters, which are not printable, so they
    // pass unchecked.
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

TDBEdit::TDBEdit(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data edit"));
    connect(this, &QLineEdit::textChanged, this, [this] { UserChange(); });
    FBinding.ShowField();
}

void TDBEdit::ShowValue(TFField *field, TBindState)
{
    setText(field ? field->GetAsString() : QString());
}

void TDBEdit::StoreValue(TFField *field)
{
    field->SetAsString(text());
}

bool TDBEdit::CanModify()
{
    TFDataSet *dataSet = FBinding.ActiveDataSet();
    if (!dataSet)
        return false;
    dataSet->Edit();
    return dataSet->IsEditing() && !isReadOnly();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (ChangesText(event) && !CanModify()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
