/*
 * Keeps one table of numbered bookmarks for all attached editors and draws in each editor the
 * marks of the owner it shows. The editors' marks move with their text, so Keep copies their lines
 * back into the table and Show redraws them from it. Toggle runs Keep over every editor, changes
 * the table, then runs Show over every editor. GoTo works the other way, from the number to the
 * owner and through the ShowOwner callback to an editor.
 */
#include "editors/codetext/view/editorbookmarks.h"

#include "platform/gui/codeeditor.h"

TEditorBookmarks::TEditorBookmarks(QObject *parent) : QObject(parent) {}

TBookmarkOwner TEditorBookmarks::TabOwner(const QObject *tab)
{
    // The id is the object's address, so it holds only while the object lives; without RemoveOwner
    // a later object at the same address would inherit the marks.
    return {QStringLiteral("tab:") + QString::number(quintptr(tab), 16), true};
}

TBookmarkOwner TEditorBookmarks::MethodOwner(const void *node)
{
    return {QStringLiteral("method:") + QString::number(quintptr(node), 16), false};
}

void TEditorBookmarks::Attach(TCodeEditor *editor)
{
    if (FOwners.contains(editor))
        return;
    FOwners.insert(editor, {});
    editor->BookmarkCommand = [this, editor](int number, bool set) {
        if (set)
            Toggle(editor, number);
        else
            GoTo(number);
        return true;
    };
    // By the time destroyed is emitted the editor part is gone; the pointer serves only as a hash
    // key here.
    connect(editor, &QObject::destroyed, this, [this, editor] { FOwners.remove(editor); });
}

TBookmarkOwner TEditorBookmarks::OwnerOf(const TCodeEditor *editor) const
{
    return FOwners.value(const_cast<TCodeEditor *>(editor));
}

void TEditorBookmarks::Keep(TCodeEditor *editor)
{
    const TBookmarkOwner owner = OwnerOf(editor);
    if (owner.Id.isEmpty())
        return;
    for (const TBookmark &mark : FTable.OwnerBookmarks(owner)) {
        int line = 0;
        int column = 0;
        // A mark the editor does not have keeps the line stored in the table.
        if (editor->GetBookmark(mark.Number, line, column))
            FTable.SetBookmark(mark.Number, owner, line, column);
    }
}

void TEditorBookmarks::Show(TCodeEditor *editor)
{
    editor->ClearBookmarks();
    for (const TBookmark &mark : FTable.OwnerBookmarks(OwnerOf(editor)))
        editor->SetBookmark(mark.Number, mark.Line, mark.Column);
}

// For a different owner the old marks are not kept here, because the text has already changed; the
// caller runs Keep before changing it.
void TEditorBookmarks::SetOwner(TCodeEditor *editor, const TBookmarkOwner &owner)
{
    Attach(editor);
    // Shown again for the same owner: the lines the marks moved to stay.
    if (FOwners.value(editor) == owner)
        Keep(editor);
    FOwners[editor] = owner;
    Show(editor);
}

void TEditorBookmarks::Toggle(TCodeEditor *editor, int number)
{
    const TBookmarkOwner owner = OwnerOf(editor);
    if (owner.Id.isEmpty())
        return;
    // Every editor's marks moved with their text: the table takes their lines first.
    for (auto it = FOwners.cbegin(); it != FOwners.cend(); ++it)
        Keep(it.key());
    FTable.ToggleBookmark(number, owner, editor->CaretLine(), editor->CaretColumn(),
                          editor->BookmarkAtLine(editor->CaretLine()));
    // A number set here leaves the editor that showed it before.
    for (auto it = FOwners.cbegin(); it != FOwners.cend(); ++it)
        Show(it.key());
    emit Changed();
}

bool TEditorBookmarks::GoTo(int number)
{
    const std::optional<TBookmark> mark = FTable.FindBookmark(number);
    if (!mark || !ShowOwner)
        return false;
    TCodeEditor *editor = ShowOwner(mark->Owner);
    // The editor handed back may show another owner, whose text this number does not belong to.
    if (!editor || !(OwnerOf(editor) == mark->Owner))
        return false;
    if (!editor->GotoBookmark(number))
        return false;
    editor->setFocus();
    return true;
}

void TEditorBookmarks::RemoveOwner(const TBookmarkOwner &owner)
{
    FTable.RemoveOwnerBookmarks(owner);
    for (auto it = FOwners.begin(); it != FOwners.end(); ++it)
        if (it.value() == owner)
            it.value() = {};
    emit Changed();
}
