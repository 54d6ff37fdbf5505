/*
 * Loads the CSP tree through the callbacks of TCSPSource and builds, as plain text, the requests
 * and commands for the server. LoadCSPTree asks for the applications, and LoadFolder descends
 * depth first from each, filling the nodes and one shared page list in the same walk. An empty
 * mask list matches no file, so a filter text has to pass CSPFilterText before SplitCSPMasks for a
 * filter that is off to show everything.
 */
#include "editors/globals/cspfiles.h"

#include "connection/objectscriptstring.h"
#include "connection/textmatching.h"

namespace {

// Path segments of a URL path: none empty, none "." or "..", no control characters and nothing
// that would start a query or fragment or switch the separator.
bool SafeSegments(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    // Splitting keeps empty parts, so a leading, trailing or doubled '/' is refused too:
    // "a//b.csp" has an empty middle segment.
    for (const QByteArray &segment : path.split('/')) {
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
        for (char c : segment)
            if (uchar(c) < 32 || c == 127 || c == '\\' || c == '?' || c == '#')
                return false;
    }
    return true;
}

void LoadFolder(const TCSPSource &source, const QList<QByteArray> &masks, TCSPNode &parent, QList<QByteArray> &pages)
{
    QList<TCSPNode> folders, files;
    for (const QByteArray &entry : source.Files(parent.Url)) {
        if (entry.isEmpty())
            continue;
        TCSPNode node;
        node.Caption = CSPEntryName(entry);
        node.Url = parent.Url + '/' + node.Caption;
        node.FilePath = entry;
        // Noted before the masks are tested, so the flat list keeps pages that the tree's filter
        // hides.
        if (IsCSPPageUrl(node.Url))
            pages += node.Url;
        if (source.IsDirectory(entry)) {
            node.NodeKind = TCSPNode::Folder;
            // The children must be loaded before the node goes into the list, which stores a copy.
            // A folder is kept even when no file below it matches.
            LoadFolder(source, masks, node, pages);
            folders.prepend(node);
        } else if (CSPNameMatches(node.Caption, masks)) {
            node.NodeKind = TCSPNode::File;
            files += node;
        }
    }
    parent.Children = folders + files;
}

} // namespace

QByteArray CSPFilterText(const QByteArray &filter, bool active)
{
    return !active || filter.isEmpty() ? QByteArray("*") : filter;
}

QList<QByteArray> SplitCSPMasks(const QByteArray &filter)
{
    QList<QByteArray> masks;
    for (const QByteArray &part : filter.split(';'))
        if (!part.trimmed().isEmpty())
            masks += part.trimmed();
    return masks;
}

bool CSPNameMatches(const QByteArray &name, const QList<QByteArray> &masks)
{
    for (const QByteArray &mask : masks)
        if (MatchMask(name, mask, false))
            return true;
    return false;
}

bool IsCSPPageUrl(const QByteArray &url) { return url.toLower().endsWith(".csp"); }

QByteArray CSPEntryName(const QByteArray &path)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name starts at 0 and comes back
    // whole; "C:\web\a.csp" gives "a.csp".
    return path.mid(qMax(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

QByteArray CSPApplicationsRequest() { return "##class(%Library.TLProject).GetCSPApplications()"; }

QByteArray CSPFilesRequest(const QByteArray &url)
{
    return "##class(%Library.TLProject).GetCSPFiles(\"" + DoubleQuotes(url) + "\")";
}

QByteArray CSPDeleteRequest(const QByteArray &filePath, bool directory)
{
    return QByteArray("##class(%File).") + (directory ? "RemoveDirectory" : "Delete") + "(\"" + DoubleQuotes(filePath)
        + "\")";
}

QByteArray CSPDirectoryRequest(const QByteArray &filePath)
{
    return "##class(%File).DirectoryExists(\"" + DoubleQuotes(filePath) + "\")";
}

// Compares whole steps, not text prefixes: for the folder "C:\Web\app", "c:/web/app/a.csp" is
// inside, while "C:\Web\app2\a.csp" is not, because app2 differs from app.
bool CSPPathInside(const QByteArray &folder, const QByteArray &path)
{
    auto steps = [](QByteArray p) {
        p.replace('\\', '/');
        QList<QByteArray> out;
        for (const QByteArray &step : p.toLower().split('/'))
            if (!step.isEmpty())
                out += step;
        return out;
    };
    const QList<QByteArray> base = steps(folder), target = steps(path);
    // An empty folder would be the start of every path, so it is refused; the size test leaves out
    // the folder itself.
    if (base.isEmpty() || target.size() <= base.size() || target.mid(0, base.size()) != base)
        return false;
    for (const QByteArray &step : target)
        if (step == "." || step == "..")
            return false;
    return true;
}

QByteArray CSPCompileCommand(const QByteArray &url)
{
    // The status it answers is not written: the compiler's own lines tell the result, and an
    // error status is list bytes that would show as noise.
    return "d $System.CSP.LoadPage(\"" + DoubleQuotes(url) + "\",\"ck\")";
}

TCSPTree LoadCSPTree(const TCSPSource &source, const QList<QByteArray> &masks)
{
    TCSPTree tree;
    for (const QByteArray &path : source.Applications()) {
        if (path.isEmpty())
            continue;
        TCSPNode application;
        application.NodeKind = TCSPNode::Application;
        application.Caption = application.Url = path;
        LoadFolder(source, masks, application, tree.Pages);
        tree.Applications += application;
    }
    return tree;
}

QList<QByteArray> FilterCSPPages(const QList<QByteArray> &pages, const QByteArray &text)
{
    if (text.isEmpty())
        return pages;
    QList<QByteArray> result;
    const QByteArray needle = text.toLower();
    for (const QByteArray &page : pages)
        if (page.toLower().contains(needle))
            result += page;
    return result;
}

QUrl CSPBrowserUrl(const QString &host, const QByteArray &port, const QByteArray &defaultApp,
                   const QByteArray &relativePath)
{
    bool ok = false;
    const int number = port.toInt(&ok);
    QByteArray app = defaultApp;
    // The '/' comes back when the path is joined: "/csp/user/" and "a.csp" give "/csp/user/a.csp",
    // while "/" becomes empty and gives "/a.csp".
    while (app.endsWith('/'))
        app.chop(1);
    // toInt accepts "+80", hence the extra test for '+'. The leading '/' is tested on defaultApp
    // because app is empty for the root; mid(1) drops it, as it would count as an empty segment.
    if (host.isEmpty() || !ok || number < 1 || number > 65535 || port.startsWith('+') || !defaultApp.startsWith('/')
        || (!app.isEmpty() && !SafeSegments(app.mid(1))) || !SafeSegments(relativePath))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(number);
    // DecodedMode takes '%' as a plain character, so "%2e" in a name stays that text and is not
    // read as an escape.
    url.setPath(QString::fromUtf8(app + '/' + relativePath), QUrl::DecodedMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}
