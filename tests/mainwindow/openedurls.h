#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace mainformtest {

// Stands in for the desktop's browser and file opener while it lives: every web address or file
// the studio hands to the desktop is kept here, in order, instead of being opened.
class TOpenedUrls : public QObject
{
    Q_OBJECT
public:
    TOpenedUrls()
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~TOpenedUrls() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // The addresses opened, fully encoded.
    QStringList Texts() const
    {
        QStringList texts;
        for (const QUrl &url : Urls)
            texts << url.toString(QUrl::FullyEncoded);
        return texts;
    }

    QList<QUrl> Urls;

public slots:
    void Open(const QUrl &url) { Urls << url; }

private:
    static constexpr const char *kSchemes[] = {"http", "https", "file"};
};

} // namespace mainformtest
