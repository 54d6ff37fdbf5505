#pragma once

// The CSP editor tabs: a page of the server opened from its file into a tab, new pages from the
// skeleton, saving a page back to its file (with the save dialog for an untitled one) and
// compiling it, the close and exit questions, and copying a page's file to another URL.

#include "editors/routines/view/serverdocumenttabs.h"

#include "connection/objectkind.h"

#include <functional>

class TMConnect;
class TObjectLocks;

class TCSPTabs : public TServerDocumentTabs
{
    Q_OBJECT
public:
    // The text every new page starts with.
    static const char *const Skeleton;
    static constexpr const char *SaveFilter = "Cache Server Pages (*.csp)|*.csp|Cache Server Pages (*.csr)|*.csr";

    TCSPTabs(QTabWidget *tabs, TMConnect &connection, TObjectLocks &locks, TNotifier &notifier,
             QObject *parent = nullptr);

    // Opens the page in a tab, or brings its tab forward and reloads it (asking first when it
    // holds changes). A URL without extension is a new untitled page.
    void OpenCSP(const QByteArray &url);
    // Opens the page and puts the caret on the line (from 1); false when no tab could open.
    bool JumpTo(const QByteArray &url, int line);
    // A new untitled page from the skeleton, under a caption no tab uses.
    void NewCSP();
    // Compiles the active page again (after saving it); its output goes to the messages.
    void CompileActive();
    // Copies the file of source to the file of dest; false when the hook refused, the source has
    // no file or the copy was not written.
    bool CopyCSP(const QByteArray &source, const QByteArray &dest);
    // The page was removed on the server: its tab goes without questions.
    void PageRemoved(const QByteArray &url);

    // CSP for ".csp" and CSR for ".csr" pages (any case), None otherwise.
    static TObjectKind KindOf(const QByteArray &url);

    // The save dialog: caption, filter, filter index and the name it starts with; false when
    // cancelled, else name holds the chosen name (possibly empty).
    std::function<bool(const QString &caption, const QString &filter, int filterIndex, QByteArray &name)>
        ChooseSaveName;
    // The server's time stamp of a page, kept to notice changes made elsewhere.
    std::function<QByteArray(const QByteArray &url)> ObjectTimeStamp;
    // Runs the compile request with its output going to the messages.
    std::function<void(const QByteArray &command)> RunCompile;
    // A page was written: the navigator's lists are reloaded.
    std::function<void()> PagesChanged;

protected:
    QString SaveQuestion(const QByteArray &name) const override;
    bool SaveTab(TServerDocumentTab *tab) override;
    bool LoadInto(TServerDocumentTab *tab) override;
    TObjectKind DocumentKind(const QByteArray &name) const override { return KindOf(name); }
    TDocumentKind DocumentModelKind(const QByteArray &name) const override;
    QString KindWord() const override { return QStringLiteral("CSP File"); }
    QByteArray ServerTimeStamp(const QByteArray &name) override;
    void ConfigureEditor(TServerDocumentTab *tab) override;

private:
    void Compile(const QByteArray &url);

    TMConnect &FConnection;
};
