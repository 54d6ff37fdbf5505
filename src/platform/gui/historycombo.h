#pragma once

#include <QString>

class QComboBox;

// Puts Text first in the combo box's drop-down history and leaves it as the box's text.
// An older equal entry (exact comparison) is dropped, and an empty text is not recorded,
// so the history holds neither duplicates nor empty entries.
void PutFirstInHistory(QComboBox *box, const QString &text);
