/*
 * Joins the ObjectScript tokenizer to the general lexer: the constructor hands over the settings
 * key and the style table, and the base class calls back for the runs of a text and for the state
 * at a line start.
 */
#include "editors/lexers/objectscriptlexer.h"

#include "editors/lexers/objectscripttokenizer.h"
#include "platform/settingsfile.h"

namespace {

// A style number is an index into this list: osCommand, 5, takes the sixth entry.
QList<TLexerStyle> ObjectScriptStyles()
{
    // In the order of TObjectScriptStyle.
    return {
        {"Default", QColor(0x00, 0x00, 0x00)},
        {"Comment", QColor(0x00, 0x80, 0x00), false, true},
        {"BlockComment", QColor(0x00, 0x80, 0x00), false, true},
        {"String", QColor(0x80, 0x00, 0x80)},
        {"Number", QColor(0x00, 0x80, 0x80)},
        {"Command", QColor(0x00, 0x00, 0xC0), true},
        {"Function", QColor(0x80, 0x40, 0x00)},
        {"Macro", QColor(0xA0, 0x00, 0xA0)},
        {"ClassReference", QColor(0x00, 0x60, 0x80), true},
        {"Label", QColor(0x00, 0x00, 0x80), true},
        {"Global", QColor(0x80, 0x00, 0x00)},
        {"Preprocessor", QColor(0x80, 0x00, 0x80), true},
        {"Operator", QColor(0x00, 0x00, 0x00)},
        {"Identifier", QColor(0x00, 0x00, 0x00)},
    };
}

} // namespace

TObjectScriptLexer::TObjectScriptLexer(QObject *parent)
    : TTokenLexer(parent, "ObjectScript", QString::fromLatin1(KestrinRegistryRoot) + QStringLiteral("\\Color"),
                  ObjectScriptStyles())
{}

TStyledRanges TObjectScriptLexer::Tokenize(const QString &Text, int &State) const
{
    return TokenizeObjectScript(Text, State);
}

int TObjectScriptLexer::StateAfterStyle(int PreviousStyle) const
{
    // An open comment swallows its line break, which then bears the comment style; the break after
    // a closed comment has the default style. One character is therefore enough to tell.
    return PreviousStyle == osBlockComment ? ossBlockComment : ossNormal;
}
