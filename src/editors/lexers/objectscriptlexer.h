#pragma once

#include "editors/lexers/tokenlexer.h"

// The ObjectScript highlighter; its colours are kept under "Software\Tolvan Developer\Color".
class TObjectScriptLexer : public TTokenLexer
{
    Q_OBJECT
public:
    explicit TObjectScriptLexer(QObject *parent = nullptr);

protected:
    TStyledRanges Tokenize(const QString &Text, int &State) const override;
    int StateAfterStyle(int PreviousStyle) const override;
};
