// The document loops without a window: the change check compares stamps exactly and reports a
// change once, Save All saves every modified document it can, the closing questions ask every
// editor.
#include "workspace/documents.h"

#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "workspace/objectlocks.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A document whose answers the test sets and whose calls it counts.
class TFakeDocument : public TDocument
{
public:
    // Kind matters only to the closing test, which filters by it; the other tests take the
    // default.
    explicit TFakeDocument(QByteArray name, TDocumentKind kind = TDocumentKind::Routine)
        : FName(std::move(name)), FKind(kind)
    {}

    QByteArray Name() const override { return FName; }
    TDocumentKind Kind() const override { return FKind; }
    // The same word is returned whatever the kind, and it opens the question text that the stamp
    // test expects.
    QString KindWord() const override { return QStringLiteral("Routine"); }
    QByteArray TimeStamp() const override { return Held; }
    QByteArray ServerTimeStamp() override { return Server; }
    bool Modified() const override { return IsModified; }
    bool ReadOnly() const override { return IsReadOnly; }
    // Counts the attempt even when it fails, and a failed save leaves the document modified.
    // IsReadOnly is not looked at, so a read-only document stays unsaved only if the caller skips
    // it.
    bool Save() override
    {
        ++Saves;
        if (SaveWorks)
            IsModified = false;
        return SaveWorks;
    }
    // Leaves IsModified alone whatever the answer, so the same document can be offered again by
    // the next closing question.
    bool OfferSave() override
    {
        ++Offers;
        return OfferAnswer;
    }
    // Takes over the server's stamp as well as dropping the edit; with the old stamp the next
    // check would report the same change again.
    void Reload() override
    {
        ++Reloads;
        Held = Server;
        IsModified = false;
    }
    // Takes the stamp but leaves IsModified set, which is how the test tells a kept edit from a
    // reloaded one.
    void KeepOverServerChange(const QByteArray &serverStamp) override
    {
        Held = serverStamp;
        Kept = true;
    }

    QByteArray Held, Server;
    bool IsModified = false, IsReadOnly = false, SaveWorks = true, OfferAnswer = true, Kept = false;
    int Saves = 0, Offers = 0, Reloads = 0;

private:
    QByteArray FName;
    TDocumentKind FKind;
};

// Holds plain pointers to documents it does not own, so a test declares its documents before the
// source that lists them.
class TFakeSource : public TDocumentSource
{
public:
    QList<TDocument *> Documents() const override { return List; }
    TDocument *ActiveDocument() const override { return Active; }
    bool HasPendingEdits() const override { return Pending; }
    void ApplyPendingEdits() override
    {
        // Throws before anything is changed, so after a refusal the edits are still pending and a
        // later call can apply them.
        if (RefuseApply)
            throw std::runtime_error("refused");
        Pending = false;
        ++Applied;
    }
    // Pending stays set after the question, so each further AskClose can ask it again.
    bool OfferPendingEdits() override
    {
        ++PendingOffers;
        return PendingAnswer;
    }

    QList<TDocument *> List;
    TDocument *Active = nullptr;
    bool Pending = false, RefuseApply = false, PendingAnswer = true;
    int Applied = 0, PendingOffers = 0;
};

// The order of the members matters: they are constructed from top to bottom, and locks needs the
// connection while documents needs both locks and notes.
class DocumentsTest : public ::testing::Test
{
protected:
    TMConnect connection;
    TObjectLocks locks{connection};
    testsupport::RecordingNotifier notes;
    TDocuments documents{locks, notes};
};

} // namespace

TEST_F(DocumentsTest, TheServersStampIsComparedExactlyAndAChangeIsReportedOnce)
{
    // An empty stamp on either side means no question. Otherwise any difference asks, even a
    // server stamp earlier than the one held, so a check for "newer" would fail the row with
    // 10:00:01 held against 10:00:00.
    const struct
    {
        const char *name;
        QByteArray held, server;
        bool yes, asked;
    } cases[] = {
        {"a new document has no stamp", "", "2026-12-16 10:00:01", false, false},
        {"gone from the server", "2026-12-16 10:00:00", "", false, false},
        {"the stamp it wrote", "2026-12-16 10:00:00", "2026-12-16 10:00:00", false, false},
        {"a second later, kept", "2026-12-16 10:00:00", "2026-12-16 10:00:01", false, true},
        {"a second later, reloaded", "2026-12-16 10:00:00", "2026-12-16 10:00:01", true, true},
        {"a second earlier", "2026-12-16 10:00:01", "2026-12-16 10:00:00", false, true},
        {"another day, same hour", "2026-12-15 10:00:00", "2026-12-16 10:00:00", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeDocument document("Doc.MAC");
        document.Held = c.held;
        document.Server = c.server;
        // Starts modified so that the answer shows: Yes clears the flag through Reload and No
        // leaves it set.
        document.IsModified = true;
        TFakeSource source;
        source.List = {&document};
        source.Active = &document;
        // Each row gets its own loop because its source and document end with the row; the
        // fixture's loop would collect the sources of all rows.
        TDocuments loop(locks, notes);
        loop.AddSource(source);
        notes.questions.clear();
        notes.answer = c.yes;
        loop.CheckActive();
        EXPECT_EQ(notes.questions,
                  c.asked ? QStringList{QStringLiteral("Routine \"Doc.MAC\" has changed, would you like to reload it?")}
                          : QStringList{});
        EXPECT_EQ(document.Reloads, c.asked && c.yes ? 1 : 0);
        EXPECT_EQ(document.Kept, c.asked && !c.yes);
        EXPECT_EQ(document.IsModified, !(c.asked && c.yes)) << "No keeps the edit";
        // Reloaded or kept, the same change is not reported again.
        loop.CheckActive();
        // The questions are not cleared between the two checks, so 1 means the second one was
        // silent. In the row that is kept, Held has become 10:00:01 by then and equals the
        // server's stamp.
        EXPECT_EQ(notes.questions.size(), c.asked ? 1 : 0);
    }
}

TEST_F(DocumentsTest, SaveAllAppliesPendingEditsThenSavesEveryModifiedDocumentItCan)
{
    TFakeDocument clean("Clean.MAC"), fails("Fails.MAC"), saves("Saves.MAC"), held("Held.MAC");
    fails.IsModified = saves.IsModified = held.IsModified = true;
    fails.SaveWorks = false;
    held.IsReadOnly = true;
    TFakeSource first, second;
    // The document that fails comes before the one that saves, so the test notices a loop that
    // stops at the first failure.
    first.List = {&clean, &fails};
    first.Pending = true;
    second.List = {&saves, &held};
    documents.AddSource(first);
    documents.AddSource(second);
    EXPECT_TRUE(documents.AnyUnsaved());

    // A refused apply saves nothing.
    first.RefuseApply = true;
    // The exception passes through SaveAll to the caller, before any document has been written.
    EXPECT_THROW(documents.SaveAll(), std::runtime_error);
    EXPECT_EQ(fails.Saves + saves.Saves, 0);

    first.RefuseApply = false;
    EXPECT_FALSE(documents.SaveAll()) << "one was not saved";
    // The refused call was not counted, so this is the second call alone, which found the edits
    // still pending.
    EXPECT_EQ(first.Applied, 1);
    EXPECT_EQ(clean.Saves, 0);
    EXPECT_EQ(fails.Saves, 1);
    EXPECT_EQ(saves.Saves, 1) << "a failed save leaves the others to be saved";
    EXPECT_EQ(held.Saves, 0) << "a read-only document is not written";
    EXPECT_FALSE(saves.IsModified);
}

// Calls AskClose three times on the same sources. The counters are never reset, so each expected
// number is the total so far.
TEST_F(DocumentsTest, ClosingAsksEveryEditorAndACancelEndsOnlyItsOwnQuestions)
{
    TFakeDocument routine("One.MAC"), other("Two.MAC"), cls("Demo.Person", TDocumentKind::Class),
        project("Project", TDocumentKind::Project);
    routine.IsModified = other.IsModified = cls.IsModified = project.IsModified = true;
    TFakeSource classes, routines, projects;
    classes.List = {&cls};
    classes.Pending = true;
    routines.List = {&routine, &other};
    projects.List = {&project};
    for (TFakeSource *source : {&classes, &routines, &projects})
        documents.AddSource(*source);

    // Cancel at the first routine: the second is not asked, the project still is.
    routine.OfferAnswer = false;
    // One Cancel makes the whole answer false even though the editors after it are still asked.
    EXPECT_FALSE(documents.AskClose());
    EXPECT_EQ(classes.PendingOffers, 1);
    EXPECT_EQ(cls.Offers, 1);
    EXPECT_EQ(routine.Offers, 1);
    EXPECT_EQ(other.Offers, 0);
    EXPECT_EQ(project.Offers, 1);

    // Cancelled pending edits skip their editor's documents.
    classes.PendingAnswer = false;
    routine.OfferAnswer = true;
    EXPECT_FALSE(documents.AskClose());
    // Still 1 from the first round, because the class editor stopped at its pending edits. Two.MAC
    // gets its first offer now that One.MAC no longer cancels.
    EXPECT_EQ(cls.Offers, 1);
    EXPECT_EQ(other.Offers, 1);

    // Before a reconnect over a lost line only the kinds asked for are offered, and the pending
    // edits are the caller's.
    EXPECT_TRUE(documents.AskClose([](TDocumentKind kind) { return kind == TDocumentKind::Routine; }));
    // Still 2, one from each unfiltered call. PendingAnswer is still false here, so the filtered
    // call could answer true only by leaving that question out.
    EXPECT_EQ(classes.PendingOffers, 2);
    EXPECT_EQ(cls.Offers, 1);
    EXPECT_EQ(project.Offers, 2);
}
