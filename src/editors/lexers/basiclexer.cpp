/*
 * Supplies the Basic highlighter's colours and settings path to the token lexer base, and leaves
 * splitting the text to TokenizeBasic.
 */
#include "editors/lexers/basiclexer.h"

#include "editors/lexers/basictokenizer.h"
#include "platform/settingsfile.h"

namespace {

QList<TLexerStyle> BasicStyles()
{
    // In the order of TBasicStyle.
    return {
        {"Default", QColor(0x00, 0x00, 0x00)},       {"Comment", QColor(0x00, 0x80, 0x00), false, true},
        {"String", QColor(0x80, 0x00, 0x80)},        {"Number", QColor(0x00, 0x80, 0x80)},
        {"Keyword", QColor(0x00, 0x00, 0xC0), true}, {"Identifier", QColor(0x00, 0x00, 0x00)},
        {"Operator", QColor(0x00, 0x00, 0x00)},
    };
}

} // namespace

TBasicLexer::TBasicLexer(QObject *parent)
    : TTokenLexer(parent, "Basic", QString::fromLatin1(KestrinRegistryRoot) + QStringLiteral("\\Color\\VB"),
                  BasicStyles())
{}

TStyledRanges TBasicLexer::Tokenize(const QString &Text, int &State) const
{
    // TokenizeBasic takes the text alone, so no state carries over from one call to the next.
    State = 0;
    return TokenizeBasic(Text);
}
