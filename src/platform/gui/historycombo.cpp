/*
 * Moves a reused text to the top of the history by removing and reinserting it.
 */
#include "platform/gui/historycombo.h"

#include <QComboBox>

void PutFirstInHistory(QComboBox *box, const QString &text)
{
    if (!text.isEmpty()) {
        // Backwards, so that a removal does not shift entries still to be checked.
        for (int i = box->count() - 1; i >= 0; --i) {
            if (box->itemText(i) == text)
                box->removeItem(i);
        }
        box->insertItem(0, text);
        box->setCurrentIndex(0);
    }
    box->setEditText(text);
}
