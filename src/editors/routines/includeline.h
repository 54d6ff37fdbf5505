#pragma once

// The routine editor's Ctrl+Enter on an "#include" line: which include file the caret names.

#include <QString>

// The include routine named at the caret of an "#include" line (case and leading blanks
// ignored), with ".INC" added; empty on any other line, when the caret stands past the end of
// the line, or on a delimiter. The name is the run between the nearest delimiters (tab, blank,
// "(", ")", ",", "." and ";") around the caret; column counts from 1.
QString IncludeNameAt(const QString &line, int column);
