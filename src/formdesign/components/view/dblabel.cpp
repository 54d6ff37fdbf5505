/*
 * Shows a field's text in a label: a null field empties it, while the closed state leaves it
 * alone.
 */
#include "formdesign/components/view/dblabel.h"

TDBLabel::TDBLabel(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data label"));
    setTextFormat(Qt::PlainText);
    FBinding.ShowOwnEdits = true;
}

void TDBLabel::ShowValue(TFField *field, TBindState state)
{
    if (state == TBindState::Closed)
        return;
    setText(field ? field->GetAsString() : QString());
}
