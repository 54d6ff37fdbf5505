#pragma once

// Splits Basic source (the server's Basic dialect) into styled runs: keywords, strings,
// comments (' and REM), numbers, identifiers and operators. Runs without a window; an
// unterminated string ends with its line.

#include "editors/lexers/styledrange.h"

#include <QString>

enum TBasicStyle : int {
    bsDefault = 0,
    bsComment = 1,
    bsString = 2,
    bsNumber = 3,
    bsKeyword = 4,
    bsIdentifier = 5,
    bsOperator = 6,
    bsStyleCount = 7,
};

// The runs of Text, covering it entirely and in order.
TStyledRanges TokenizeBasic(const QString &Text);
bool IsBasicKeyword(const QString &Word);
