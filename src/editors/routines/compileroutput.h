#pragma once

// Reading the compiler's output in the messages list: which routine and line a message is about.

#include <QString>
#include <QStringList>

// Walks back from index over lines that begin with a blank; the first line that does not (an
// empty line counts as such) is the header when it contains '('. Empty when index is -1, past
// the end, or every line up to the top begins with a blank.
QString MessageHeaderLine(const QStringList &lines, int index);

// The routine and line of a header "NAME.EXT(line)...": the text before the first ')' split at
// its first '('. False when the header has no '('; line is 0 when it is not a number.
bool ParseMessageHeader(const QString &header, QString &name, int &line);

// The page and line of a CSP compiler error "ERROR: /url line N: ...": false for any other
// line (the URL must begin with '/', N must be a number above 0).
bool ParseCspErrorLine(const QString &text, QString &url, int &line);
