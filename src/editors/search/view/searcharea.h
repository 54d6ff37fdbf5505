#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QKeyEvent;
class QMenu;
class QPoint;
class QTimer;
class QTreeWidget;
class TCodeEditor;
class TEditorBookmarks;
class TFindForm;
class TLookUpComboBox;
class TReplaceForm;
class TSearchOptionsForm;
class TSearchTarget;
class TServerDocumentTabs;
class TStatusBarPanels;
class TClassPagesService;
class TClassTreeService;
class TStudioShell;
struct TBookmarkOwner;
struct TEditorOptions;
struct TFindRec;

// The code editors' shared commands and the search: Find, Search Again, Replace and the
// incremental search over the editor in front (a routine, include or CSP tab, or the methods of
// the current class) or a searched tree (the global viewer); the bookmarks shared by every
// editor; the editors' pop-up menu, the brace jump, the "Go to" label box, the caret status and
// the editor settings. The area keeps the find record and one find and one replace dialog for
// the whole run, so their histories and choices carry over. It lives as long as the window it
// is given; the window stops its focus handling (QApplication::focusChanged) before its widgets go.
// The methods of the current class are searched, and their bookmarks kept, on the class tree
// through the class pages' interface for it.
class TSearchArea : public QObject
{
    Q_OBJECT
public:
    TSearchArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree);
    ~TSearchArea() override;

    TFindRec &FindRec() { return *FFindRec; }
    TEditorBookmarks &Bookmarks() const { return *FBookmarks; }
    bool IncrementalSearchOn() const { return FIncrementalSearch; }

    // Gives an editor the code editors' commands, the keyboard macros, the incremental search,
    // the caret status, the pop-up menu, the settings and (with bookmarks) the shared bookmarks.
    void AttachCodeEditor(TCodeEditor *editor, bool classEditor, bool bookmarks);
    // Tabs of documents (routines, CSP pages) whose editors take the commands, the find target
    // and the bookmarks. navigatorTab is the object name of the navigator page that shows them;
    // showPage brings their navigator and editor pages to the front.
    void AddDocumentTabs(TServerDocumentTabs *tabs, const QString &navigatorTab, const std::function<void()> &showPage);
    // A tree Find and Search Again act on when it holds nodes and has the focus, or its editor
    // page is shown and no code editor has the focus: node captions are searched.
    void AddSearchedTree(QTreeWidget *tree);
    // The code editor the commands act on: the focused one, else the one the navigator's page
    // shows (the method code on Classes, the active tab on Routines or CSP); null for none.
    TCodeEditor *ActiveCodeEditor() const;
    // The editor settings (font, tabs, indent) onto the method code editor and the routine tabs;
    // the CSP editors keep their own.
    void ApplyEditorOptionsToAll();

private:
    void InstallBookmarks();
    void InstallCommands();
    void InstallLabelsList();
    void FollowFocus();
    TEditorOptions ReadEditorOptions() const;
    void ApplyEditorOptions(TCodeEditor *editor);
    void BuildCodeEditorPopup();
    void ShowCodeEditorPopup(TCodeEditor *editor, const QPoint &at);
    TCodeEditor *ShowBookmarkOwner(const TBookmarkOwner &owner);
    // Writes the caret of the editor to the status bar ("column:line"); null clears it.
    void UpdateCaretStatus(TCodeEditor *editor);
    void JumpToMatchingBrace();
    // The label box: the labels of the active code editor; a chosen label moves the caret there.
    void FillLabelsList();
    void GotoChosenLabel();
    // The editor page holding the method code editor comes to the front.
    void ShowMethodCodePage();
    bool ClassesPageShown() const;

    // Find (with the dialog) or Search Again (with the find record as it stands).
    void FindNext(bool showDialog);
    // Whether Find has something to search: a searched tree with nodes, the class methods on
    // the Classes page, or a code editor.
    bool CanFind() const;
    void ReplaceText();
    void StartIncrementalSearch();
    void StopIncrementalSearch();
    bool IncrementalKey(TCodeEditor &editor, QKeyEvent *event);
    void ShowIncrementalText();
    // The search target of the focused control and page; null when none.
    std::unique_ptr<TSearchTarget> SearchTarget(bool &methods, bool &fromEditor);
    // Runs the find or replace dialog for a target (the scope preset and fixed by the target's
    // rule) and takes its text and choices into the find record unless cancelled; the answer.
    int RunSearchDialog(TSearchOptionsForm &form, bool methods, bool fromEditor, int editorScope);
    void ShowNotFound(const QString &text);
    // The searched tree the find commands act on now, or null.
    QTreeWidget *SearchedTree() const;
    // Finds the tree's search text in node captions from the selected node (with the dialog) or
    // from the node after it (before it, backward); the match is selected.
    void FindInTree(QTreeWidget *tree, bool showDialog);

    TStudioShell &FShell;
    TClassPagesService &FClassPages;
    TClassTreeService &FClassTree;
    std::unique_ptr<TFindRec> FFindRec;
    TEditorBookmarks *FBookmarks = nullptr;
    QPointer<TFindForm> FFindForm;
    QPointer<TReplaceForm> FReplaceForm;
    QPointer<QMenu> FCodeEditorPopup;
    QPointer<TLookUpComboBox> FLabelsList;
    QPointer<TStatusBarPanels> FStatusBar;
    QTimer *FControlFocusTimer = nullptr;
    bool FIncrementalSearch = false;
    QMetaObject::Connection FFocusConnection;
    struct TDocumentTabs
    {
        TServerDocumentTabs *Tabs;
        QString NavigatorTab;
        std::function<void()> ShowPage;
    };
    QList<TDocumentTabs> FDocumentTabs;
    QList<QPointer<QTreeWidget>> FSearchedTrees;
    // The searched trees' search text, apart from the find record.
    QString FTreeSearchText;
};
