#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The program's help: one HTML page (help/index.html) shown in a window of our own.
// Topics are anchors "context-<number>" in that page, so a menu item's help context opens
// the page at its section. Links inside the help folder are followed in the window, web
// links (http and https) go to the browser, anything else is ignored.
class THelpViewer : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *HelpFileName = "index.html";

    explicit THelpViewer(QWidget *parent = nullptr);

    // Where the help page may be, best first: beside the program, in the installed share
    // folder, and in the source tree next to a build folder.
    static QStringList HelpCandidates(const QString &programDir);
    // The first candidate that exists, or an empty text.
    static QString FindHelpFile(const QString &programDir);
    // What the user is told when there is no help page: where it was looked for.
    static QString MissingText(const QString &programDir);

    // Uses this page from now on; false, and no help page at all, when it is not a readable file.
    bool SetHelpFile(const QString &path);
    QString HelpFile() const { return FHelpFile; }

    // Shows the page at its start, or at the section of a help context. False when there is
    // no help page; the window is then left as it was.
    bool ShowContents();
    bool ShowContext(int context);

    QUrl Source() const;
    QTextBrowser *Browser() const { return FBrowser; }

    // What a click on Url does: follow it in the window, hand it to the browser, or nothing.
    enum class TLinkAction { Follow, Browser, Ignore };
    TLinkAction LinkAction(const QUrl &url) const;

private:
    void LinkClicked(const QUrl &url);
    bool Open(const QString &fragment);

    QTextBrowser *FBrowser;
    QString FHelpFile;
};
