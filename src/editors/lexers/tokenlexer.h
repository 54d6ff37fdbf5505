#pragma once

#include "editors/lexers/styledrange.h"

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QList>
#include <QString>

// One style of a lexer: the name under which its colours are kept in the settings, and its
// defaults.
struct TLexerStyle
{
    const char *Name;
    QColor Foreground;
    bool Bold = false;
    bool Italic = false;
};

// A QScintilla lexer over a tokenizer of our own: restyles from the start of the first line
// touched, with the tokenizer's state carried over from the line before, and takes its colours
// from the settings group named after the highlighter's registry key (keys "<style>/Foreground"
// as #rrggbb, "<style>/Bold", "<style>/Italic"; a missing key keeps the default).
class TTokenLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    TTokenLexer(QObject *parent, const char *language, QString colourKey, QList<TLexerStyle> styles);

    const char *language() const override { return FLanguage; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    // Reads the colours from the settings again (after they changed).
    void ReadColours();
    // The editor's font for every style, bold and italic as the style says.
    void ApplyBaseFont(const QFont &font);
    // The registry key the colours are kept under, e.g. "Software\Tolvan Developer\Color".
    QString ColourKey() const { return FColourKey; }
    int StyleCount() const { return int(FStyles.size()); }
    // The style number of the style with that settings name, -1 when none.
    int StyleOf(const QString &name) const;

protected:
    // The runs of Text (from a line start), State being the state at its start.
    virtual TStyledRanges Tokenize(const QString &Text, int &State) const = 0;
    // The tokenizer's state at a line start, judged from the style of the character before.
    virtual int StateAfterStyle(int PreviousStyle) const
    {
        Q_UNUSED(PreviousStyle);
        return 0;
    }

private:
    const char *FLanguage;
    QString FColourKey;
    QFont StyledFont(int style) const;

    QList<TLexerStyle> FStyles;
    QList<bool> FBold, FItalic; // as the settings say, else the style's default
    QFont FBaseFont;
    bool FHasBaseFont = false;
};
