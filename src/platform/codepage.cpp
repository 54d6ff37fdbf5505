#include "platform/codepage.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

QByteArray CodePageName()
{
    const QByteArray env = qgetenv("KESTRIN_CODEPAGE");
    return env.isEmpty() ? QByteArray("windows-1251") : env;
}

QString ToUnicode(const QByteArray &serverText)
{
    QStringDecoder decoder(CodePageName().constData());
    if (!decoder.isValid())
        return QString::fromLatin1(serverText);
    return decoder.decode(serverText);
}

QByteArray FromUnicode(const QString &text)
{
    QStringEncoder encoder(CodePageName().constData());
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString UnmappableCharacters(const QString &text)
{
    QString found;
    QStringEncoder encoder(CodePageName().constData());
    QStringDecoder decoder(CodePageName().constData());
    if (!encoder.isValid() || !decoder.isValid())
        return found;
    QSet<char32_t> seen;
    for (const char32_t ch : text.toUcs4()) {
        if (ch < 0x80 || seen.contains(ch))
            continue;
        seen.insert(ch);
        const QString one = QString::fromUcs4(&ch, 1);
        const QByteArray encoded = encoder.encode(one);
        if (encoder.hasError() || decoder.decode(encoded) != one) {
            found += one;
            encoder.resetState();
            decoder.resetState();
        }
    }
    return found;
}
