#include "platform/codepage.h"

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
