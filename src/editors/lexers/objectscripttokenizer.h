#pragma once

// Splits ObjectScript source into styled runs: commands, intrinsic functions and special
// variables, extrinsic calls, macros, ##class(...) references, strings, comments, numbers,
// labels, globals and preprocessor directives. Runs without a window; every loop advances, so
// unterminated strings and comments end at the end of their line or of the text.

#include "editors/lexers/styledrange.h"

#include <QString>

enum TObjectScriptStyle : int {
    osDefault = 0,
    osComment = 1, // ; // #; to the end of the line
    osBlockComment = 2, // /* ... */, possibly over several lines
    osString = 3,
    osNumber = 4,
    osCommand = 5,
    osFunction = 6, // $name: intrinsic functions and special variables; $$label extrinsic calls
    osMacro = 7, // $$$name
    osClassRef = 8, // ##class(Name)
    osLabel = 9,
    osGlobal = 10, // ^name
    osPreprocessor = 11,
    osOperator = 12,
    osIdentifier = 13,
    osStyleCount = 14,
};

// The state between two calls: whether the text before ends inside a block comment.
enum TObjectScriptState : int { ossNormal = 0, ossBlockComment = 1 };

// The runs of Text, covering it entirely and in order (line breaks included). State gives the
// state before the text and receives the state after it.
TStyledRanges TokenizeObjectScript(const QString &Text, int &State);

// Whether Word is an ObjectScript command, full or abbreviated (any letter case).
bool IsObjectScriptCommand(const QString &Word);
