#pragma once

#include <QString>
#include <cstdint>

// The search state shared by find, search again, replace and incremental search.
// One record lives with the main window; Find fills it and the others reuse it.
struct TFindRec
{
    // 0: from the caret; 1: the entire scope. A fresh record searches the entire scope.
    uint8_t Origin = 1;
    bool WholeWord = false;
    bool CaseSensitive = false;
    // The scope "Selected method".
    bool SelectedMethodOnly = false;
    bool Backward = false;
    // The caret's character offset when an editor search started.
    int CaretOffset = 0;
    // The searched text; also the incremental search text.
    QString Text;
    // Where the last match in class methods was.
    QString FoundClass;
    QString FoundMethod;
    // The 1-based character offset of the last match.
    int Position = 0;
};
