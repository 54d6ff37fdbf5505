/*
 * Binds a plain text editor to one field, converting a blob field's bytes to and from Unicode and
 * using the text of other fields directly.
 */
#include "formdesign/components/view/dbmemo.h"

#include "platform/codepage.h"

TDBMemo::TDBMemo(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data memo"));
    connect(this, &QPlainTextEdit::textChanged, this, [this] { UserChange(); });
}

void TDBMemo::ShowValue(TFField *field, TBindState)
{
    // The cast of a null field is null too, so the memo is then emptied.
    if (auto *blob = dynamic_cast<TFBlobField *>(field))
        setPlainText(ToUnicode(blob->Stream));
    else
        setPlainText(field ? field->GetAsString() : QString());
}

void TDBMemo::StoreValue(TFField *field)
{
    if (auto *blob = dynamic_cast<TFBlobField *>(field)) {
        QByteArray stream = FromUnicode(toPlainText());
        blob->ExchangeBlob(stream);
    } else {
        field->SetAsString(toPlainText());
    }
}
