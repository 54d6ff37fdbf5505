/*
 * Converts between 8-bit server text and Unicode, looking the code page up at each call and making
 * a new codec each time, so no state passes between conversions. Both directions fall back to
 * Latin-1 when Qt does not know the page.
 */
#include "platform/codepage.h"

#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

QByteArray CodePageName()
{
    const QByteArray env = qgetenv("KESTRIN_CODEPAGE");
    return env.isEmpty() ? QByteArray("windows-1251") : env;
}

bool IsCodePageLetter(uchar c)
{
    static QMutex lock;
    static QByteArray tableFor;
    static std::array<bool, 128> table{};
    if (c < 0x80)
        return false;
    const QMutexLocker guard(&lock);
    // Slots are counted from 0x80, so byte 0xC0 is slot 64. The lock covers the rebuild and the
    // lookup, as another thread may find the page changed.
    if (const QByteArray page = CodePageName(); page != tableFor) {
        tableFor = page;
        for (int i = 0; i < 128; ++i) {
            const QString decoded = ToUnicode(QByteArray(1, char(0x80 + i)));
            table[size_t(i)] = decoded.size() == 1 && decoded.at(0).isLetter();
        }
    }
    return table[size_t(c - 0x80)];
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
        // The round trip catches a character replaced without an error. The resets keep one
        // failure from marking the characters after it.
        if (encoder.hasError() || decoder.decode(encoded) != one) {
            found += one;
            encoder.resetState();
            decoder.resetState();
        }
    }
    return found;
}
