/*
 * Keeps Cache Server Pages in editor tabs: reads a page from the server into a tab, writes it
 * back, copies it to another URL and hands it on for compiling. A tab's name is the page URL,
 * which TCacheCSP turns into a server file name before a read or write. That work sits between
 * lock operations, PreRead and PostRead or PreSave and PostSave, and a refused first step ends it
 * before the file is touched. Dialogs, compiling, list refreshes and time stamps come from
 * callbacks that may be unset.
 */
#include "editors/csp/view/csptabs.h"

#include "editors/insight/view/editorinsight.h"

#include "workspace/objectlocks.h"
#include "editors/globals/cspfiles.h"

#include "connection/cachecsp.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/textfunctions.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"

#include <Qsci/qscilexerhtml.h>

#include <QTabWidget>

// TextLines splits this text at its CR LF breaks for a new tab, and LinesText puts the same breaks
// back on saving.
const char *const TCSPTabs::Skeleton = "<HTML>\r\n<HEAD>\r\n\r\n<!-- Put your page Title here -->\r\n<TITLE>\tCache "
                                       "Server Page </TITLE>\r\n\r\n</HEAD>\r\n\r\n<BODY>\r\n\r\n\t\t<!-- Put your "
                                       "page code here -->\r\n\t\tMy page body\r\n</BODY>\r\n</HTML>";

namespace {

// A file's text as editor lines and back: lines joined by CR LF, so a file read and written
// again is unchanged.
QList<QByteArray> TextLines(const QByteArray &text)
{
    // A closing line break survives as an empty last line: "a\r\nb\r\n" becomes "a", "b" and "",
    // which join to the same bytes. A bare LF also ends a line and is written back as CR LF.
    QByteArray unified = text;
    unified.replace("\r\n", "\n");
    return unified.split('\n');
}

QByteArray LinesText(const QList<QByteArray> &lines) { return lines.join("\r\n"); }

} // namespace

TCSPTabs::TCSPTabs(QTabWidget *tabs, TMConnect &connection, TObjectLocks &locks, TNotifier &notifier,
                   QObject *parent)
    : TServerDocumentTabs(tabs, locks, notifier, parent), FConnection(connection)
{}

TObjectKind TCSPTabs::KindOf(const QByteArray &url)
{
    // Only the part after the last slash counts, so a dot in a folder name is ignored:
    // "/app.v1/page.csp" is judged by "page.csp". Without a slash, lastIndexOf gives -1 and the
    // whole name is taken.
    const QByteArray ext = FileExtension(url.mid(url.lastIndexOf('/') + 1)).toUpper();
    return ext == ".CSP" ? TObjectKind::Csp : ext == ".CSR" ? TObjectKind::Csr : TObjectKind::None;
}

QString TCSPTabs::SaveQuestion(const QByteArray &name) const
{
    return QStringLiteral("Cache Server Page '%1' was changed. Do\r\nyou want to save changes?").arg(ToUnicode(name));
}

void TCSPTabs::ConfigureEditor(TServerDocumentTab *tab)
{
    // setLexer does not take ownership; the editor as parent deletes the lexer with itself.
    tab->Editor()->setLexer(new QsciLexerHTML(tab->Editor()));
    TEditorInsight::Install(tab->Editor(), TEditorInsight::CSPEditor);
}

bool TCSPTabs::LoadInto(TServerDocumentTab *tab)
{
    const QByteArray url = tab->Name();
    // OpenCSP already holds such a scope when it calls here, so the scopes nest.
    const TObjectLocks::THookScope oneAction(Locks());
    if (!Locks().LockOperation(THookEvent::PreRead, url, KindOf(url)))
        return false;
    {
        TBusyCursor busy;
        QByteArray text;
        TCacheCSP::ReadFile(FConnection, TCacheCSP::GetFileNameByUrl(FConnection, url), text);
        SetDocumentText(tab, TextLines(text));
        tab->TimeStamp = ServerTimeStamp(url);
    }
    Locks().LockOperation(THookEvent::PostRead, url, KindOf(url));
    return true;
}

void TCSPTabs::OpenCSP(const QByteArray &url)
{
    const bool isNew = IsUntitled(url);
    const TObjectLocks::THookScope oneAction(Locks());
    if (TServerDocumentTab *tab = FindTab(url)) {
        Tabs()->setCurrentWidget(tab);
        // An untitled page has nothing on the server to reload: its tab keeps its text.
        if (isNew || !OfferSave(tab))
            return;
        // When PreRead is refused the tab keeps the text it had, and still gets the focus.
        LoadInto(tab);
        tab->Editor()->setFocus();
        return;
    }
    // Asked before AddTab, so a refusal leaves no empty tab behind. An untitled page skips the
    // lock, having no server file yet.
    if (!isNew && !Locks().LockOperation(THookEvent::PreRead, url, KindOf(url)))
        return;
    TServerDocumentTab *tab = AddTab(url);
    if (isNew) {
        tab->SetLines(TextLines(Skeleton));
        // The skeleton exists only in this tab, so the page counts as changed before anything is
        // typed.
        tab->Editor()->setModified(true);
        tab->SetMarked(true);
        MarkTabModified(tab, true);
    } else {
        try {
            TBusyCursor busy;
            QByteArray text;
            TCacheCSP::ReadFile(FConnection, TCacheCSP::GetFileNameByUrl(FConnection, url), text);
            SetDocumentText(tab, TextLines(text));
            tab->TimeStamp = ServerTimeStamp(url);
        } catch (const std::exception &) {
            // The tab was added before the read. Left in place after a failure, it would be found
            // by the next OpenCSP as an open page without its text.
            DropFailedTab(tab);
            throw;
        }
        Locks().LockOperation(THookEvent::PostRead, url, KindOf(url));
    }
    tab->Editor()->setFocus();
}

bool TCSPTabs::JumpTo(const QByteArray &url, int line)
{
    OpenCSP(url);
    // Looked up again because OpenCSP returns nothing and opens no tab when PreRead is refused. If
    // the user declines the reload of an open page, the jump goes to the text already there.
    TServerDocumentTab *tab = FindTab(url);
    if (!tab)
        return false;
    ShowLine(tab, line);
    return true;
}

void TCSPTabs::NewCSP() { OpenCSP(NextUntitledName()); }

bool TCSPTabs::SaveTab(TServerDocumentTab *tab)
{
    if (!ConfirmReplace(tab))
        return false;
    // The chosen name stays local until DocumentSaved, so a cancelled dialog, a refused lock or a
    // failed write leaves the tab untitled.
    QByteArray name = tab->Name();
    if (IsUntitled(name)) {
        if (!ChooseSaveName)
            return false;
        QByteArray chosen = name;
        if (!ChooseSaveName(QStringLiteral("Save CSP"), QString::fromLatin1(SaveFilter), 1, chosen))
            return false;
        chosen = chosen.trimmed();
        if (chosen.isEmpty()) {
            Notifier().inform(QStringLiteral("No Files Selected"));
            return false;
        }
        name = chosen;
    }
    const TObjectKind kind = KindOf(name);
    if (!Locks().LockOperation(THookEvent::PreSave, name, kind))
        return false;
    bool written = false;
    try {
        const QByteArray file = TCacheCSP::GetFileNameByUrl(FConnection, name);
        if (file.isEmpty())
            Notifier().inform(QStringLiteral("The server has no file for the page %1.").arg(ToUnicode(name)));
        else
            written = TCacheCSP::WriteFile(FConnection, file, LinesText(tab->Lines()));
    } catch (const ETolvanException &e) {
        // The page on the server is as it was; the tab keeps its text and its marker.
        Locks().LockOperation(THookEvent::PostSave, name, kind);
        Notifier().inform(e.message());
        return false;
    }
    // Reached with or without a successful write, so a granted PreSave is matched before the
    // return below.
    Locks().LockOperation(THookEvent::PostSave, name, kind);
    if (!written)
        return false;
    // The stamp is asked for after the write, so that it belongs to the text just stored.
    DocumentSaved(tab, name, ServerTimeStamp(name));
    Compile(name);
    if (PagesChanged)
        PagesChanged();
    return true;
}

void TCSPTabs::Compile(const QByteArray &url)
{
    if (RunCompile)
        RunCompile(CSPCompileCommand(url));
}

void TCSPTabs::CompileActive()
{
    TServerDocumentTab *tab = ActiveTab();
    if (!tab || !SaveTab(tab))
        return;
    Compile(tab->Name());
}

// Copies the server's file, not a tab's text, so unsaved edits of the source are not in the copy.
// Only the destination is locked.
bool TCSPTabs::CopyCSP(const QByteArray &source, const QByteArray &dest)
{
    const TObjectKind kind = KindOf(dest);
    if (!Locks().LockOperation(THookEvent::PreSave, dest, kind))
        return false;
    bool written = false;
    try {
        const QByteArray from = TCacheCSP::GetFileNameByUrl(FConnection, source);
        const QByteArray to = TCacheCSP::GetFileNameByUrl(FConnection, dest);
        // A missing source would be read as an empty text: the copy fails instead of writing an
        // empty page.
        if (from.isEmpty()
            || FConnection.GetValue("##class(%File).Exists(" + ObjectScriptString(from) + ')') != "1") {
            Notifier().inform(QStringLiteral("The page %1 does not exist.").arg(ToUnicode(source)));
        } else if (to.isEmpty()) {
            Notifier().inform(QStringLiteral("The server has no file for the page %1.").arg(ToUnicode(dest)));
        } else {
            // The text is passed on without TextLines and LinesText, so line breaks are not
            // unified here.
            QByteArray text;
            TCacheCSP::ReadFile(FConnection, from, text);
            written = TCacheCSP::WriteFile(FConnection, to, text);
        }
    } catch (const std::exception &) {
        // Matches the granted PreSave before the error goes on to the caller; SaveTab instead
        // reports its ETolvanException itself and returns false.
        Locks().LockOperation(THookEvent::PostSave, dest, kind);
        throw;
    }
    Locks().LockOperation(THookEvent::PostSave, dest, kind);
    return written;
}

void TCSPTabs::PageRemoved(const QByteArray &url)
{
    // A page without a tab needs nothing; an open one is dropped without calling OfferSave here.
    if (TServerDocumentTab *tab = FindTab(url))
        DropTab(tab);
}

TDocumentKind TCSPTabs::DocumentModelKind(const QByteArray &) const
{
    return TDocumentKind::CSPPage;
}

QByteArray TCSPTabs::ServerTimeStamp(const QByteArray &name)
{
    // Without the callback the stamp is empty, and loading and saving still go on.
    return ObjectTimeStamp ? ObjectTimeStamp(name) : QByteArray();
}
