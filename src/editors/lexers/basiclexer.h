#pragma once

#include "editors/lexers/tokenlexer.h"

// The Basic highlighter; its colours are kept under "Software\Tolvan Developer\Color\VB".
class TBasicLexer : public TTokenLexer
{
    Q_OBJECT
public:
    explicit TBasicLexer(QObject *parent = nullptr);

protected:
    TStyledRanges Tokenize(const QString &Text, int &State) const override;
};
