/*
 * Colours a QScintilla editor with the runs that a subclass's tokenizer delivers, and keeps the
 * colour and font of each style. The constructor reads the settings at once; ReadColours and
 * ApplyBaseFont may follow in either order, since both build the fonts in StyledFont from the base
 * font and the FBold and FItalic flags.
 */
#include "editors/lexers/tokenlexer.h"

#include "platform/settingsfile.h"

#include <Qsci/qsciscintilla.h>

#include <QSettings>

TTokenLexer::TTokenLexer(QObject *parent, const char *language, QString colourKey, QList<TLexerStyle> styles)
    : QsciLexerCustom(parent), FLanguage(language), FColourKey(std::move(colourKey)), FStyles(std::move(styles))
{
    ReadColours();
}

QString TTokenLexer::description(int style) const
{
    // QScintilla takes an empty description to mean that the style is not in use.
    if (style < 0 || style >= FStyles.size())
        return QString();
    return QString::fromLatin1(FStyles[style].Name);
}

QColor TTokenLexer::defaultColor(int style) const
{
    if (style < 0 || style >= FStyles.size())
        return QsciLexerCustom::defaultColor(style);
    return FStyles[style].Foreground;
}

QFont TTokenLexer::defaultFont(int style) const
{
    QFont font = FHasBaseFont ? FBaseFont : QsciLexerCustom::defaultFont(style);
    // Uses the built-in flags of the style table; StyledFont uses those read from the settings.
    if (style >= 0 && style < FStyles.size()) {
        font.setBold(FStyles[style].Bold);
        font.setItalic(FStyles[style].Italic);
    }
    return font;
}

QFont TTokenLexer::StyledFont(int style) const
{
    QFont font = FHasBaseFont ? FBaseFont : QsciLexerCustom::defaultFont(style);
    if (style >= 0 && style < FBold.size()) {
        font.setBold(FBold[style]);
        font.setItalic(FItalic[style]);
    }
    return font;
}

void TTokenLexer::ApplyBaseFont(const QFont &font)
{
    FBaseFont = font;
    FHasBaseFont = true;
    setDefaultFont(font);
    for (int style = 0; style < FStyles.size(); ++style)
        setFont(StyledFont(style), style);
}

int TTokenLexer::StyleOf(const QString &name) const
{
    for (int i = 0; i < FStyles.size(); ++i)
        if (name == QLatin1String(FStyles[i].Name))
            return i;
    return -1;
}

void TTokenLexer::ReadColours()
{
    const auto settings = OpenSettingsFile();
    FBold.resize(FStyles.size());
    FItalic.resize(FStyles.size());
    const QString group = RegistryKeyToGroup(FColourKey);
    for (int style = 0; style < FStyles.size(); ++style) {
        const QString base = SettingsKey(group, QString::fromLatin1(FStyles[style].Name));
        const QColor colour(settings->value(base + QStringLiteral("/Foreground")).toString());
        // A missing or unreadable colour gives an invalid QColor, and the table's default steps
        // in.
        setColor(colour.isValid() ? colour : FStyles[style].Foreground, style);
        const QVariant bold = settings->value(base + QStringLiteral("/Bold"));
        const QVariant italic = settings->value(base + QStringLiteral("/Italic"));
        // Only an absent key falls back: a stored "false" switches off a style that is bold by
        // default.
        FBold[style] = bold.isValid() ? bold.toBool() : FStyles[style].Bold;
        FItalic[style] = italic.isValid() ? italic.toBool() : FStyles[style].Italic;
        // Comes after the two flags are set, because StyledFont reads them.
        setFont(StyledFont(style), style);
    }
}

void TTokenLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    const long line = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    // Goes back to the line start, since the meaning of a word can depend on what precedes it in
    // the line.
    const int from = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    int state = 0;
    if (from > 0)
        state = StateAfterStyle(
            int(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(from - 1))));
    // The extra byte holds the terminating null that SCI_GETTEXTRANGE writes.
    QByteArray bytes(end - from + 1, '\0');
    ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, end, bytes.data());
    bytes.truncate(end - from);
    const QString text = QString::fromUtf8(bytes);
    const TStyledRanges ranges = Tokenize(text, state);
    startStyling(from);
    int styled = 0;
    for (const TStyledRange &r : ranges) {
        // Runs count UTF-16 units but Scintilla counts bytes: "é" has length 1 and takes 2 bytes.
        const int length = int(text.mid(r.Start, r.Length).toUtf8().size());
        setStyling(length, r.Style);
        styled += length;
    }
    // Bytes that no run has covered get style 0, so the requested range is styled to its end.
    if (styled < end - from)
        setStyling(end - from - styled, 0);
}
