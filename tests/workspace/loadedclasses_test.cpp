// The loaded classes without a server: the editor installed on them reaches every document,
// listed before or after, and leaves with a document taken out; each document's "modified
// changed" notification reaches every listener until it is removed.
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/loadedclasses.h"

#include "classmodel/cacheclass.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An editor that records what the documents asked of it.
class TRecordingEditor : public TClassEditorHooks
{
public:
    QByteArrayList applied;

    bool BeforeSave(TClassDocument &) override { return true; }
    void Writing(TClassDocument &) override {}
    void Written(TClassDocument &, bool) override {}
    void ApplyPendingEdits(TClassDocument &document) override { applied << document.Name(); }
    void ReadAgain(TClassDocument &) override {}
};

std::unique_ptr<TCacheClass> NamedClass(const QByteArray &name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->SetName(name);
    cls->Loaded = true;
    return cls;
}

TEST(LoadedClasses, TheEditorReachesEveryListedDocumentAndLeavesWithATakenOne)
{
    TLoadedClasses classes;
    TRecordingEditor editor;
    TCacheClass *before = classes.RegisterLoadedClass(NamedClass("Demo.Before"));
    classes.SetEditor(&editor);
    TCacheClass *after = classes.RegisterLoadedClass(NamedClass("Demo.After"));
    for (TCacheClass *cls : {before, after})
        classes.DocumentOf(cls)->ApplyPendingEdits();
    EXPECT_EQ(editor.applied, (QByteArrayList{"Demo.Before", "Demo.After"}));

    // Taken out (a class carried over a reconnect), the document works alone; listed again, the
    // editor is its editor again.
    std::unique_ptr<TClassDocument> taken = classes.Take(after);
    ASSERT_NE(taken, nullptr);
    editor.applied.clear();
    taken->ApplyPendingEdits();
    EXPECT_TRUE(editor.applied.isEmpty());
    TClassDocument *document = classes.DocumentOf(classes.RegisterLoadedClass(std::move(taken)));
    document->ApplyPendingEdits();
    EXPECT_EQ(editor.applied, QByteArrayList{"Demo.After"});

    classes.SetEditor(nullptr);
    editor.applied.clear();
    document->ApplyPendingEdits();
    EXPECT_TRUE(editor.applied.isEmpty());
}

TEST(LoadedClasses, EveryListenerHearsTheStackChangesUntilRemoved)
{
    TLoadedClasses classes;
    TCacheClass *cls = classes.RegisterLoadedClass(NamedClass("Demo.Heard"));
    QList<bool> first, second;
    int owners[2] = {};
    classes.AddUndoListener(&owners[0], [&first](TCacheClass *changed) { first << ClassModified(*changed); });
    classes.AddUndoListener(&owners[1], [&second](TCacheClass *changed) { second << ClassModified(*changed); });

    // An edit and its Undo: each listener hears both, with the modified state after each.
    ClassEdits::AddMember(*cls, ckProperty, "Heard");
    classes.DocumentOf(cls)->Undo().Undo();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.first());
    EXPECT_FALSE(first.last());
    EXPECT_EQ(second, first);

    // A removed listener hears no more; the other still does.
    classes.RemoveUndoListeners(&owners[0]);
    const qsizetype heard = first.size();
    ClassEdits::AddMember(*cls, ckProperty, "Again");
    EXPECT_EQ(first.size(), heard);
    EXPECT_GT(second.size(), heard);
    EXPECT_TRUE(second.last());
}

} // namespace
