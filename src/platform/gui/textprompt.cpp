#include "platform/gui/textprompt.h"

#include <QInputDialog>

std::optional<QString> AskText(QWidget *parent, const QString &caption, const QString &label, const QString &text,
                               const QString &objectName, const std::function<int(QDialog &)> &run)
{
    QInputDialog box(parent);
    box.setObjectName(objectName);
    box.setWindowTitle(caption);
    box.setAccessibleName(caption);
    box.setInputMode(QInputDialog::TextInput);
    // Never a bare box: the label says what is asked (the caption when the caller has no better).
    box.setLabelText(label.isEmpty() ? caption : label);
    box.setTextValue(text);
    if ((run ? run(box) : box.exec()) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}
