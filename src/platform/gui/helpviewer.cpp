/*
 * Finds the help page once at construction, keeps its path in FHelpFile and shows it in a text
 * browser. ShowContents and ShowContext both go through Open, which fails when FHelpFile is empty
 * or unreadable. Clicks come to LinkClicked, which asks LinkAction what may be opened. SetHelpFile
 * replaces the path but does not load the page; the next Open does.
 */
#include "platform/gui/helpviewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

THelpViewer::THelpViewer(QWidget *parent) : QWidget(parent, Qt::Window), FBrowser(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Kestrin Help"));
    resize(720, 560);
    FBrowser->setAccessibleName(QStringLiteral("Help pages"));
    // Links are checked before anything is opened.
    FBrowser->setOpenLinks(false);
    FBrowser->setOpenExternalLinks(false);
    // With openLinks off, a click changes nothing by itself and only arrives here.
    connect(FBrowser, &QTextBrowser::anchorClicked, this, &THelpViewer::LinkClicked);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    FHelpFile = FindHelpFile(QCoreApplication::applicationDirPath());
}

// Builds paths without checking the disk. For /opt/app/bin the results are
// /opt/app/bin/help/index.html, /opt/app/share/kestrin/help/index.html and
// /opt/docs/help/index.html, in that order of preference.
QStringList THelpViewer::HelpCandidates(const QString &programDir)
{
    const QDir dir(programDir);
    const QString name = QString::fromLatin1(HelpFileName);
    return {
        QDir::cleanPath(dir.filePath(QStringLiteral("help/") + name)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/kestrin/help/") + name)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../../docs/help/") + name)),
    };
}

QString THelpViewer::FindHelpFile(const QString &programDir)
{
    for (const QString &candidate : HelpCandidates(programDir)) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    return QString();
}

QString THelpViewer::MissingText(const QString &programDir)
{
    return QStringLiteral("The help pages were not found. They are looked for in:\n%1")
        .arg(HelpCandidates(programDir).join(QLatin1Char('\n')));
}

bool THelpViewer::SetHelpFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable()) {
        FHelpFile.clear();
        return false;
    }
    FHelpFile = info.absoluteFilePath();
    return true;
}

bool THelpViewer::Open(const QString &fragment)
{
    // Checked again because the file may have gone since its path was stored.
    if (FHelpFile.isEmpty() || !QFileInfo(FHelpFile).isReadable())
        return false;
    QUrl url = QUrl::fromLocalFile(FHelpFile);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    FBrowser->setSource(url);
    // The same page again keeps its scroll position, so the contents start from the top.
    if (fragment.isEmpty())
        FBrowser->verticalScrollBar()->setValue(0);
    show();
    raise();
    activateWindow();
    return true;
}

bool THelpViewer::ShowContents() { return Open(QString()); }

bool THelpViewer::ShowContext(int context) { return Open(QStringLiteral("context-%1").arg(context)); }

QUrl THelpViewer::Source() const { return FBrowser->source(); }

THelpViewer::TLinkAction THelpViewer::LinkAction(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? TLinkAction::Ignore : TLinkAction::Browser;
    QUrl resolved = url;
    // A bare "#context-5" has no scheme and becomes a file URL into the help page, which the
    // folder check below accepts.
    if (url.isRelative())
        resolved = QUrl::fromLocalFile(FHelpFile).resolved(url);
    if (!resolved.isLocalFile() || FHelpFile.isEmpty())
        return TLinkAction::Ignore;
    // Only pages inside the help folder are shown; a link must not open other local files.
    const QString helpDir = QFileInfo(FHelpFile).absolutePath();
    const QString target = QFileInfo(resolved.toLocalFile()).absoluteFilePath();
    // Without cleaning, a path such as help/../other.html would pass the prefix test.
    const QString cleanTarget = QDir::cleanPath(target);
    // The added slash keeps a sibling such as /app/helpers from passing as /app/help.
    if (!cleanTarget.startsWith(helpDir + QLatin1Char('/')))
        return TLinkAction::Ignore;
    return TLinkAction::Follow;
}

void THelpViewer::LinkClicked(const QUrl &url)
{
    switch (LinkAction(url)) {
    case TLinkAction::Follow:
        // Resolved as in LinkAction, so what is opened is the address that was judged.
        FBrowser->setSource(url.isRelative() ? QUrl::fromLocalFile(FHelpFile).resolved(url) : url);
        break;
    case TLinkAction::Browser:
        QDesktopServices::openUrl(url);
        break;
    case TLinkAction::Ignore:
        break;
    }
}
