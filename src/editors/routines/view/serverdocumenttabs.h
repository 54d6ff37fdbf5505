#pragma once

// Tabs of server documents (routines, include files, CSP pages) each edited in a code editor:
// the caption with its " *" marker, untitled names, the first-change rule, the save and close
// questions and the tab style. What a document is and how it is saved belongs to a subclass.

#include "platform/gui/codeeditor.h"

#include "connection/objectkind.h"
#include "platform/yesnocancel.h"
#include "workspace/documents.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TNotifier;
class TReadOnlyNotice;
class QTabWidget;
class TObjectLocks;

// One tab: a page holding one code editor.
class TServerDocumentTab : public QWidget
{
    Q_OBJECT
public:
    explicit TServerDocumentTab(const QByteArray &name, QWidget *parent = nullptr);
    ~TServerDocumentTab() override;

    // The tab's document, as the window's Save All, closing questions and change check see it.
    TDocument &Document() const { return *FDocument; }

    TCodeEditor *Editor() const { return FEditor; }
    QByteArray Name() const { return FName; }
    void SetName(const QByteArray &name) { FName = name; }
    // The tab is marked modified (" *" on its caption).
    bool Marked() const { return FMarked; }
    void SetMarked(bool marked) { FMarked = marked; }
    // The server's time stamp when the document was read or saved; empty for a new one.
    QByteArray TimeStamp;
    // The document was changed on the server while this tab kept its own edit: the next save
    // asks before it replaces the server's text.
    bool ServerChanged = false;

    QList<QByteArray> Lines() const;
    void SetLines(const QList<QByteArray> &lines);

private:
    TCodeEditor *FEditor;
    QByteArray FName;
    bool FMarked = false;
    std::unique_ptr<TDocument> FDocument;
    friend class TServerDocumentTabs;
};

class TServerDocumentTabs : public QObject, public TDocumentSource
{
    Q_OBJECT
public:
    static constexpr const char *ModifiedMark = " *";
    static constexpr const char *UntitledPrefix = "Noname";

    using TAnswer = TYesNoCancel;

    // The locks pass each document's first change, close and discarded changes through the
    // source-control hooks, with the kind DocumentKind gives. The questions and messages go to
    // notifier (the connection's).
    TServerDocumentTabs(QTabWidget *tabs, TObjectLocks &locks, TNotifier &notifier, QObject *parent = nullptr);
    ~TServerDocumentTabs() override;

    QTabWidget *Tabs() const { return FTabs; }

    static QString StripModifiedMark(const QString &caption);
    // Puts the name back on the tab's caption, with " *" when flag is set.
    void MarkTabModified(TServerDocumentTab *tab, bool flag);

    TServerDocumentTab *FindTab(const QByteArray &name) const;
    // Makes the tab current and puts its editor's caret on the line (from 1), scrolled into view.
    void ShowLine(TServerDocumentTab *tab, int line);
    TServerDocumentTab *ActiveTab() const;
    TCodeEditor *ActiveEditor() const;
    QList<TServerDocumentTab *> AllTabs() const;
    QList<QByteArray> OpenNames() const;
    // "Noname" and the smallest number no open tab uses.
    QByteArray NextUntitledName() const;
    static bool IsUntitled(const QByteArray &name);

    // Closes the active tab, asking about unsaved changes; false when the user cancelled or the
    // save failed (the tab stays).
    bool CloseActive();
    bool CloseTab(TServerDocumentTab *tab);
    // The save question for a tab with unsaved changes: Yes saves, No drops the changes; false on
    // Cancel or a save that failed (said so when sayWhenNotSaved is set, as at exit).
    bool OfferSave(TServerDocumentTab *tab, bool sayWhenNotSaved = false);
    // Closes a tab without questions (its document was replaced or removed on the server).
    void DropTab(TServerDocumentTab *tab);
    // DropTab for a tab whose load just raised, from the handler that passes the error on: a
    // failure of the close hook then is not raised over the load's error, which says why.
    void DropFailedTab(TServerDocumentTab *tab);
    // Closes every tab; false when one stays.
    bool CloseAll();
    // The exit question for every modified tab: Yes saves, and a save that fails stops the
    // exit after saying so; No keeps going; Cancel stops.
    bool SaveModified();
    // Reads the active tab's document from the server again, dropping its edits; false when
    // there is no tab or the read was refused.
    bool ReloadActive();
    // The same for any tab.
    bool ReloadTab(TServerDocumentTab *tab);
    // Refresh: the active tab's unsaved changes are offered for saving first (Cancel, or a save
    // that fails, stops), then its document is read again.
    bool RefreshActive();
    // Refresh All: every tab is refreshed in turn (a tab whose save question is cancelled keeps
    // its edit, and the others go on); the tab that was active is active again. False when one
    // was not read again.
    bool RefreshAll();
    // The document's editor takes no typing while it is held read-only (locked by another user,
    // mapped from another namespace, refused by the hook).
    void ApplyReadOnly(const QByteArray &name, bool readOnly);
    // Saves the active tab (a CSP page is compiled after it); false when nothing was written.
    bool SaveActive();
    // Save All: every modified tab is saved without a question; false when one was not.
    bool SaveAllModified();
    bool AnyModified() const;
    static bool Modified(const TServerDocumentTab *tab);

    // The tabs' documents; the active one while the tabs' page shows (PageShown).
    QList<TDocument *> Documents() const override;
    TDocument *ActiveDocument() const override;
    std::function<bool()> PageShown;

    // Tabs at the top in button style while none is open, at the bottom while some are.
    void UpdateTabStyle();

    // A key that would edit a document held read-only: the window says why nothing changes.
    std::function<void()> ReadOnlyTyping;

signals:
    void ActiveTabChanged();
    void TabsChanged();
    // A new tab's editor is set up; the window adds its commands and settings.
    void TabCreated(TServerDocumentTab *tab);
    // The tab is leaving (closed or dropped); it is still whole.
    void TabRemoving(TServerDocumentTab *tab);

protected:
    TServerDocumentTab *AddTab(const QByteArray &name);
    void RemoveTab(TServerDocumentTab *tab);
    // Puts a document's text into its tab as read from the server: clean, no marker, and the
    // change rule does not run.
    void SetDocumentText(TServerDocumentTab *tab, const QList<QByteArray> &lines);
    // The tab's document was written under name: clean, captioned with it, with the server's
    // new time stamp. Another tab of that name (an untitled document saved over an open one)
    // shows a stale text now and goes.
    void DocumentSaved(TServerDocumentTab *tab, const QByteArray &name, const QByteArray &timeStamp);

    // Before a save replaces a document changed on the server since it was read: true when the
    // user wants it replaced (or nothing changed there).
    bool ConfirmReplace(TServerDocumentTab *tab);
    // Reads the tab's document from the server into it; false when the hook refused.
    virtual bool LoadInto(TServerDocumentTab *tab) = 0;
    // The text of the save question for a document.
    virtual QString SaveQuestion(const QByteArray &name) const = 0;
    // Saves the tab's document; false when it was not written (the tab stays modified).
    virtual bool SaveTab(TServerDocumentTab *tab) = 0;
    // The kind of a document for the hooks; None for an untitled one.
    virtual TObjectKind DocumentKind(const QByteArray &name) const = 0;
    // Its kind as a document, the word the user reads for it in questions, and the stamp the
    // server holds for it now (empty when it has none).
    virtual TDocumentKind DocumentModelKind(const QByteArray &name) const = 0;
    virtual QString KindWord() const = 0;
    virtual QByteArray ServerTimeStamp(const QByteArray &name) = 0;
    // The user answered No at closing: the changes are dropped (the edit lock taken at the
    // first change goes back).
    virtual void DiscardTab(TServerDocumentTab *tab);
    // After the tab is gone: the PostClose hook.
    virtual void TabClosed(const QByteArray &name);
    // The first change of a clean document runs the PostModify hook; false refuses it (the
    // change is undone).
    virtual bool AllowFirstChange(TServerDocumentTab *tab);

    TObjectLocks &Locks() const { return FLocks; }
    // Where the tabs ask and tell the user.
    TNotifier &Notifier() const { return FNotifier; }
    // Highlighter and options of a new editor.
    virtual void ConfigureEditor(TServerDocumentTab *) {}

private:
    friend class TServerDocument;
    void EditorChanged(TServerDocumentTab *tab);

    QTabWidget *FTabs;
    TObjectLocks &FLocks;
    TNotifier &FNotifier;
    TReadOnlyNotice *FReadOnlyNotice;
    bool FInChange = false;
};

class TStudioShell;
enum class TNavigatorPage;

// What routine and CSP tabs share on their navigator page of the shell: Save and Apply Changes
// save the active tab, Close All closes the tabs, Refresh reads the active tab again; the
// commands follow the tabs. While the page shows, the active tab is the current object of the
// locks (its kind by kindOf), and the read-only state of the kinds ownKind accepts goes to the
// tabs; the other objects stay with the handlers installed before.
void InstallDocumentTabs(TStudioShell &shell, TServerDocumentTabs &tabs, TNavigatorPage page,
                         TObjectKind (*kindOf)(const QByteArray &name), bool (*ownKind)(TObjectKind kind));
// Whether the navigator shows page (the tab widget the shell's navigator page sits in).
bool NavigatorShows(TStudioShell &shell, TNavigatorPage page);
