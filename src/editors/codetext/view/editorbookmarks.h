#pragma once

#include "editors/codetext/bookmarks.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class TCodeEditor;

// Bookmarks 0 to 9 across every code editor: a number names one line of one owner (a class
// method or an editor tab) in the whole studio. The table holds them; each editor shows the
// bookmarks of the owner it shows now. Ctrl+Shift+digit in an editor sets or toggles a bookmark,
// Ctrl+digit goes to it, showing its owner first.
class TEditorBookmarks : public QObject
{
    Q_OBJECT
public:
    explicit TEditorBookmarks(QObject *parent = nullptr);

    TGlobalBookmarksInfo &Table() { return FTable; }
    static TBookmarkOwner TabOwner(const QObject *tab);
    static TBookmarkOwner MethodOwner(const void *node);

    // Takes over the editor's bookmark keys. The editor shows no owner until SetOwner.
    void Attach(TCodeEditor *editor);
    // The editor shows that owner now (an empty id: none): its bookmarks are shown there.
    // Call it after the editor's text changed to the owner's.
    void SetOwner(TCodeEditor *editor, const TBookmarkOwner &owner);
    // The editor is about to show other text: the lines its bookmarks moved to are kept.
    void Keep(TCodeEditor *editor);
    TBookmarkOwner OwnerOf(const TCodeEditor *editor) const;

    // The set command of bookmark N at the editor's caret; the go-to command.
    void Toggle(TCodeEditor *editor, int number);
    bool GoTo(int number);
    // The owner is gone (a tab closed, a method deleted): its bookmarks go with it.
    void RemoveOwner(const TBookmarkOwner &owner);

    // Shows the owner (its tab, or its method on the Code page) and answers its editor; null
    // when the owner cannot be shown.
    std::function<TCodeEditor *(const TBookmarkOwner &owner)> ShowOwner;

signals:
    void Changed();

private:
    void Show(TCodeEditor *editor);

    TGlobalBookmarksInfo FTable;
    QHash<TCodeEditor *, TBookmarkOwner> FOwners;
};
