// Server pages: applications map a URL prefix onto a folder of the file root, and the studio's
// project class answers the file behind a page's URL in Windows form.
//
// Applications are kept in ^%SYS("CSP","Applications",url) = namespace, with the folder in
// ^%SYS("CSP","Applications",url,"Path") ("C:\csp\user\"). Without any entry, every namespace
// has its default application "/csp/<namespace>" (lower case, without '%') in C:\csp\<same>\.

#include "devserver/lang/datetime.h"
#include "devserver/store/steps.h"
#include "devserver/lang/interpreter.h"
#include "devserver/lang/parser.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/classcompiler.h"
#include "devserver/library/classnames.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/fileroot.h"
#include "devserver/objects/object.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>

namespace devserver::library {

namespace {

struct Application
{
    QByteArray url; // "/csp/user", no trailing '/'
    QByteArray nameSpace;
    QByteArray folder; // Windows form, without trailing '\'
};

QList<Application> applications(const Store &store)
{
    QList<Application> apps;
    const QByteArray ns = "%SYS";
    const QByteArray global = "%SYS";
    const QByteArray parent = collation::encode({"CSP", "Applications"});
    QByteArray child;
    while (auto next = store.order(ns, global, parent, child, 1)) {
        steps::step();
        child = *next;
        const QByteArray url = collation::decode(parent + child).value(2);
        Application app;
        app.url = url.endsWith('/') ? url.chopped(1) : url;
        app.nameSpace = store.get(ns, global, parent + child).value_or(QByteArray()).toUpper();
        app.folder =
            store.get(ns, global, collation::encode({"CSP", "Applications", url, "Path"})).value_or(QByteArray());
        while (app.folder.endsWith('\\'))
            app.folder.chop(1);
        apps.append(app);
    }
    if (!apps.isEmpty())
        return apps;
    for (const QByteArray &n : store.namespaces()) {
        QByteArray leaf = n.toLower();
        leaf.replace("%", "");
        apps.append({"/csp/" + leaf, n, "C:\\csp\\" + leaf});
    }
    return apps;
}

// The application serving a URL path: the longest prefix.
const Application *serving(const QList<Application> &apps, const QByteArray &path)
{
    const Application *best = nullptr;
    for (const Application &app : apps) {
        const bool serves = path.compare(app.url, Qt::CaseInsensitive) == 0
            || (path.size() > app.url.size() && path[app.url.size()] == '/'
                && path.left(app.url.size()).compare(app.url, Qt::CaseInsensitive) == 0);
        if (serves && (!best || app.url.size() > best->url.size()))
            best = &app;
    }
    return best;
}

// Whether a URL path may name a page: no "..", no backslash, no control character, so that
// it never leads out of its application's folder.
bool safePagePath(const QByteArray &path)
{
    if (path.contains("..") || path.contains('\\'))
        return false;
    for (const char ch : path)
        if (quint8(ch) < 32 || ch == 127)
            return false;
    return true;
}

// The file of a page URL ("/csp/user/menu.csp?x=1"): the longest application prefix, the rest
// as a path below its folder. nullopt when no application serves the URL, the URL is not a safe
// page path, or the file would lie outside the application's folder.
std::optional<files::ServerPath> pageFile(const Store &store, const QString &fileRoot, const QByteArray &url)
{
    QByteArray path = url;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    if (!safePagePath(path))
        return std::nullopt;
    const QList<Application> apps = applications(store);
    const Application *best = serving(apps, path);
    if (!best)
        return std::nullopt;
    QByteArray rest = path.mid(best->url.size());
    rest.replace('/', '\\');
    auto file = files::resolve(fileRoot, best->folder + rest);
    if (!file)
        return std::nullopt;
    const QByteArray &windows = file->windows;
    const bool inside = windows.compare(best->folder, Qt::CaseInsensitive) == 0
        || (windows.size() > best->folder.size() && windows[best->folder.size()] == '\\'
            && windows.left(best->folder.size()).compare(best->folder, Qt::CaseInsensitive) == 0);
    if (!inside)
        return std::nullopt;
    return file;
}


// The entries of a server folder, by name: their server paths, and whether each is a folder.
// Entries whose path would leave the file root (links leading out) are left out.
QList<std::pair<files::ServerPath, bool>> folderEntries(const QString &fileRoot, const files::ServerPath &folder)
{
    QList<std::pair<files::ServerPath, bool>> entries;
    const QDir dir(folder.local);
    if (!QFileInfo(folder.local).isDir())
        return entries;
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        const auto path = files::resolve(fileRoot, folder.windows + '\\' + info.fileName().toLatin1());
        if (path)
            entries.append({*path, QFileInfo(path->local).isDir()});
    }
    return entries;
}

QByteArray fileNameByUrl(Interpreter &i, const QByteArray &url)
{
    const auto file = library::pageFile(i, url);
    return file ? file->windows : QByteArray();
}

// The line of an offset in a page's text, from 1.
int lineAt(const QByteArray &text, qsizetype offset) { return int(text.left(offset).count('\n')) + 1; }

// The CSP tags that enclose page text and need their end tag.
bool isBlockTag(const QByteArray &name) { return name == "csp:if" || name == "csp:loop" || name == "csp:while"; }

// The name of the tag an opening or closing tag text ("<csp:if a=1>", "</csp:if>") holds.
QByteArray tagName(const QByteArray &tag)
{
    qsizetype from = tag.startsWith("</") ? 2 : 1;
    qsizetype to = from;
    while (to < tag.size() && !std::isspace(uchar(tag[to])) && tag[to] != '>' && tag[to] != '/')
        ++to;
    return tag.mid(from, to - from);
}

// What compiling a page finds wrong: tags that are not closed, CSP block tags without their end
// tag (or an end tag without its start), server script blocks without their end, and #(...)#
// expressions that are not closed or do not parse.
QList<QByteArray> pageErrors(const QByteArray &text)
{
    QList<QByteArray> errors;
    QList<std::pair<QByteArray, int>> blocks; // the open block tags and their lines
    const QByteArray lower = text.toLower();
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype tag = text.indexOf('<', pos);
        const qsizetype expr = text.indexOf("#(", pos);
        if (tag < 0 && expr < 0)
            break;
        if (expr >= 0 && (tag < 0 || expr < tag)) {
            const qsizetype end = text.indexOf(")#", expr + 2);
            if (end < 0) {
                errors.append("line " + QByteArray::number(lineAt(text, expr)) + ": '#(' without ')#'");
                break;
            }
            const QByteArray expression = text.mid(expr + 2, end - expr - 2);
            try {
                Parser::parseExpression(expression.trimmed());
            } catch (const ParseError &e) {
                errors.append("line " + QByteArray::number(lineAt(text, expr)) + ": invalid expression #(" + expression
                              + ")#: " + e.message);
            }
            pos = end + 2;
            continue;
        }
        const char next = tag + 1 < text.size() ? text[tag + 1] : '\0';
        if (!std::isalpha(uchar(next)) && next != '/' && next != '!') {
            pos = tag + 1; // a lone '<' in the text
            continue;
        }
        if (lower.mid(tag, 4) == "<!--") {
            const qsizetype end = text.indexOf("-->", tag + 4);
            if (end < 0) {
                errors.append("line " + QByteArray::number(lineAt(text, tag)) + ": comment is not closed");
                break;
            }
            pos = end + 3;
            continue;
        }
        const qsizetype close = text.indexOf('>', tag + 1);
        if (close < 0) {
            errors.append("line " + QByteArray::number(lineAt(text, tag)) + ": tag '"
                          + text.mid(tag, 20).split('\n').first().trimmed() + "' is not closed");
            break;
        }
        const QByteArray open = lower.mid(tag, close - tag + 1);
        pos = close + 1;
        if (const QByteArray name = tagName(open); isBlockTag(name) && !open.endsWith("/>")) {
            const int line = lineAt(text, tag);
            if (!open.startsWith("</"))
                blocks.append({name, line});
            else if (!blocks.isEmpty() && blocks.last().first == name)
                blocks.removeLast();
            else
                errors.append("line " + QByteArray::number(line) + ": </" + name + "> without <" + name + ">");
        }
        if (open.startsWith("<script") && open.contains("runat") && open.contains("server")) {
            const qsizetype end = lower.indexOf("</script>", pos);
            if (end < 0) {
                errors.append("line " + QByteArray::number(lineAt(text, tag))
                              + ": <script runat=server> without </script>");
                break;
            }
            pos = end + 9; // the script's code is not page text
        }
    }
    for (const auto &[name, line] : blocks)
        errors.append("line " + QByteArray::number(line) + ": <" + name + "> is not closed");
    return errors;
}

// The class a compiled page registers: "csp" followed by the page's path below its application,
// one package part per folder and the file name without its extension, each part keeping only
// its ASCII letters and digits ("x" put before a part that starts with a digit, empty parts
// left out): /csp/user/sub/my-page.csp is csp.sub.mypage. Empty for a URL no application serves.
QByteArray pageClassName(const Store &store, const QByteArray &url)
{
    QByteArray path = url;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    if (!safePagePath(path))
        return {};
    const QList<Application> apps = applications(store);
    const Application *app = serving(apps, path);
    if (!app)
        return {};
    QList<QByteArray> parts = path.mid(app->url.size()).split('/');
    if (QByteArray &file = parts.last(); file.lastIndexOf('.') > 0)
        file.truncate(file.lastIndexOf('.'));
    QByteArray name = "csp";
    for (const QByteArray &part : parts) {
        QByteArray kept;
        for (const char c : part)
            if (std::isalnum(uchar(c)))
                kept += c;
        if (kept.isEmpty())
            continue;
        if (std::isdigit(uchar(kept[0])))
            kept.prepend('x');
        name += '.' + kept;
    }
    return name == "csp" ? QByteArray() : name;
}

// Registers the class of a compiled page: a class extending %CSP.Page, written again at every
// compile and compiled. A class of that name that is no page class is left alone (false).
bool registerPageClass(Interpreter &i, const QByteArray &className, const QByteArray &url)
{
    Store &store = *i.environment().store;
    const QByteArray ns = i.nameSpace();
    using namespace dictionary;
    if (classDefined(store, ns, className) && !inherits(store, ns, className, "%CSP.Page"))
        return false;
    const auto key = [&className](const QByteArray &node) {
        return collation::encode(node.isEmpty() ? QList<QByteArray>{className} : QList<QByteArray>{className, node});
    };
    const QByteArray created = classKeyword(store, ns, className, node::TimeCreated);
    const QByteArray now = datetime::horolog();
    store.kill(ns, DefinitionGlobal, key({}));
    store.set(ns, DefinitionGlobal, key({}), QByteArray());
    store.set(ns, DefinitionGlobal, key(QByteArray::number(node::Super)), "%CSP.Page");
    store.set(ns, DefinitionGlobal, key(QByteArray::number(node::Description)), "Generated from the CSP page " + url);
    store.set(ns, DefinitionGlobal, key(QByteArray::number(node::TimeChanged)), now);
    store.set(ns, DefinitionGlobal, key(QByteArray::number(node::TimeCreated)), created.isEmpty() ? now : created);
    ClassCompiler compiler(store, ns, [](const QByteArray &) {});
    return compiler.compile({className}, "k") == 0;
}

// $System.CSP.LoadPage(url, flags): loads the page's file and compiles it, telling the terminal
// what it does; answers a %Status. Compiling checks the page's tags and #(...)# expressions and
// registers the page's class (pageClassName).
Value loadPage(Interpreter &i, const QByteArray &url, const QByteArray &flags)
{
    i.write("\r\nCompilation started on " + QDateTime::currentDateTime().toString("MM/dd/yyyy HH:mm:ss").toLatin1()
            + " with qualifiers '" + flags + "'");
    const auto file = library::pageFile(i, url);
    QFile f(file ? file->local : QString());
    if (!file || !QFileInfo(file->local).isFile() || !f.open(QIODevice::ReadOnly)) {
        const QByteArray error = "CSP page '" + url + "' does not exist";
        i.write("\r\nERROR: " + error);
        i.write("\r\nDetected 1 errors during compilation");
        return Value(status::error(5001, error));
    }
    const QByteArray text = f.readAll();
    i.write("\r\nLoading file " + file->windows + " as csp");
    i.write("\r\nCompiling page " + url + " (" + QByteArray::number(text.size()) + " bytes)");
    const QList<QByteArray> errors = pageErrors(text);
    if (!errors.isEmpty()) {
        for (const QByteArray &error : errors)
            i.write("\r\nERROR: " + url + " " + error);
        i.write("\r\nDetected " + QByteArray::number(errors.size()) + " errors during compilation");
        return Value(status::error(5001, url + " " + errors.first()));
    }
    const QByteArray className = pageClassName(*i.environment().store, url);
    if (!className.isEmpty()) {
        i.write("\r\nCompiling class " + className);
        if (!registerPageClass(i, className, url)) {
            const QByteArray error = "class " + className + " exists and is no page class";
            i.write("\r\nERROR: " + url + " " + error);
            i.write("\r\nDetected 1 errors during compilation");
            return Value(status::error(5001, url + " " + error));
        }
    }
    i.write("\r\nCompilation finished successfully");
    return Value(status::ok());
}

// The applications of a namespace, in URL order.
QList<Application> applicationsOf(const Store &store, const QByteArray &nameSpace)
{
    QList<Application> apps;
    for (const Application &app : applications(store))
        if (app.nameSpace == nameSpace.toUpper())
            apps.append(app);
    return apps;
}

} // namespace

std::optional<files::ServerPath> pageFile(Interpreter &i, const QByteArray &url)
{
    return pageFile(*i.environment().store, i.environment().fileRoot, url);
}

QByteArray pageStamp(Interpreter &i, const QByteArray &url)
{
    const std::optional<files::ServerPath> file = pageFile(i, url);
    if (!file)
        return {};
    const QFileInfo info(file->local);
    return info.isFile() ? datetime::horologOf(info.lastModified()) : QByteArray();
}

void registerCspMethods(ClassRegistry &registry)
{
    // The project class is registered with the dictionary classes; these methods join it.
    const ClassDef *existing = registry.find("%Library.TLProject");
    ClassDef c = existing ? *existing : ClassDef{};
    c.name = "%Library.TLProject";
    c.classMethods.insert("GetFileNameByUrl", [](CallContext &ctx, MethodArgs &a) {
        return Value(fileNameByUrl(ctx.interpreter, a.text(0)));
    });
    // The URLs of the applications of the current namespace, as a list.
    c.classMethods.insert("GetCSPApplications", [](CallContext &ctx, MethodArgs &) {
        QByteArray list;
        for (const Application &app : applicationsOf(*ctx.interpreter.environment().store, ctx.interpreter.nameSpace()))
            list += serverlist::element(app.url);
        return Value(list);
    });
    // The entries of the folder behind a URL (an application or a folder in one), as a list of
    // their server paths; empty for a URL no application serves or that is no folder.
    c.classMethods.insert("GetCSPFiles", [](CallContext &ctx, MethodArgs &a) {
        QByteArray list;
        const QString root = ctx.interpreter.environment().fileRoot;
        if (const auto folder = pageFile(ctx.interpreter, a.text(0)))
            for (const auto &[path, directory] : folderEntries(root, *folder))
                list += serverlist::element(path.windows);
        return Value(list);
    });
    registry.add(std::move(c));

    ClassDef system;
    system.name = "%SYSTEM.CSP";
    system.classMethods.insert(
        "LoadPage", [](CallContext &ctx, MethodArgs &a) { return loadPage(ctx.interpreter, a.text(0), a.text(1)); });
    // The namespace's default application: its first one, "" when it has none.
    system.classMethods.insert("GetDefaultApp", [](CallContext &ctx, MethodArgs &a) {
        const QByteArray ns = a.has(0) ? a.text(0) : ctx.interpreter.nameSpace();
        const QList<Application> apps = applicationsOf(*ctx.interpreter.environment().store, ns);
        return Value(apps.isEmpty() ? QByteArray() : apps.first().url);
    });
    // The class compiling the page registers (pageClassName); "" for a URL no application serves.
    system.classMethods.insert("GetClassName", [](CallContext &ctx, MethodArgs &a) {
        return Value(pageClassName(*ctx.interpreter.environment().store, a.text(0)));
    });
    // 1 for a class that is a server page: one that extends %CSP.Page.
    system.classMethods.insert("WebPage", [](CallContext &ctx, MethodArgs &a) {
        return Value::boolean(dictionary::namedClassInherits(*ctx.interpreter.environment().store,
                                                             ctx.interpreter.nameSpace(), a.text(0), "%CSP.Page"));
    });
    registry.add(std::move(system));
}

QList<QueryRow> cspAppList(const QueryRun &run)
{
    QList<QueryRow> rows;
    for (const Application &app : applicationsOf(run.store, run.nameSpace))
        rows.append({app.url, app.nameSpace, app.folder + '\\'});
    return rows;
}

QList<QueryRow> cspFileSet(const QueryRun &run)
{
    QList<QueryRow> rows;
    const auto folder = pageFile(run.store, run.fileRoot, run.args.value(0));
    if (!folder)
        return rows;
    for (const auto &[path, directory] : folderEntries(run.fileRoot, *folder))
        rows.append({path.windows, directory ? "D" : "F",
                     directory ? QByteArray() : QByteArray::number(QFileInfo(path.local).size())});
    return rows;
}

} // namespace devserver::library
