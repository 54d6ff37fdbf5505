#pragma once

// The CSP navigator's logic without widgets: the file masks of the tree's filter, loading the
// tree of applications, folders and files through callbacks, the flat list of pages, and the
// browser address of a page.

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>

// The filter control's text: "*" when the filter is off or empty.
QByteArray CSPFilterText(const QByteArray &filter, bool active);
// The masks of a filter text: split at ';', trimmed, empty ones dropped.
QList<QByteArray> SplitCSPMasks(const QByteArray &filter);
// Whether a file name matches at least one mask ('*' any text, '?' one character, case ignored).
bool CSPNameMatches(const QByteArray &name, const QList<QByteArray> &masks);
// A URL path of a page: ends with ".csp" in any case.
bool IsCSPPageUrl(const QByteArray &url);
// The name part of a server file path, after its last '/' or '\'.
QByteArray CSPEntryName(const QByteArray &path);

// The server requests of the tree.
QByteArray CSPApplicationsRequest();
QByteArray CSPFilesRequest(const QByteArray &url);
// Removing a server file or an empty folder: the server answers "1" on success.
QByteArray CSPDeleteRequest(const QByteArray &filePath, bool directory);
// Whether a server path is a folder: the server answers "1".
QByteArray CSPDirectoryRequest(const QByteArray &filePath);
// Whether a server file path lies strictly below a folder (either in Windows or POSIX form, case
// ignored) and names no "." or ".." step: what may be deleted below an application's folder.
bool CSPPathInside(const QByteArray &folder, const QByteArray &path);
// The terminal command that compiles a page, its output going to the messages.
QByteArray CSPCompileCommand(const QByteArray &url);

struct TCSPNode
{
    enum Kind { Application = 0, Folder = 1, File = 2 };
    Kind NodeKind = File;
    QByteArray Caption;
    QByteArray Url;
    QByteArray FilePath; // empty for an application
    QList<TCSPNode> Children;
};

struct TCSPSource
{
    std::function<QList<QByteArray>()> Applications; // application paths
    std::function<QList<QByteArray>(const QByteArray &url)> Files; // server paths of a folder
    std::function<bool(const QByteArray &path)> IsDirectory;
};

struct TCSPTree
{
    QList<TCSPNode> Applications;
    QList<QByteArray> Pages; // URL paths of every .csp file met, masks or not
};

// Loads every application with its folders (first, in reverse server order) and the files that
// match a mask.
TCSPTree LoadCSPTree(const TCSPSource &source, const QList<QByteArray> &masks);
// The flat list: the pages whose path holds text (case ignored); all of them for empty text.
QList<QByteArray> FilterCSPPages(const QList<QByteArray> &pages, const QByteArray &text);

// The address a page is viewed at: http://host:port/defaultApp/relativePath, built from checked
// parts; an invalid QUrl when the host, port, application or path is not acceptable.
QUrl CSPBrowserUrl(const QString &host, const QByteArray &port, const QByteArray &defaultApp,
                   const QByteArray &relativePath);
