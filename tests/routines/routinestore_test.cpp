// The routine store end to end against the development server: the stored layout and the order
// of a save, the version-4 layout, a save or rename that fails half-way, delete under the hooks
// and the lock, existence tests and the routine list.
#include "routines_fixture.h"

#include "support/routinesource.h"

#include "connection/cacheobjecterror.h"
#include "listcodec/tolvanerror.h"

#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The position of each part in text, in order; -1 for a part missing or out of order.
QList<qsizetype> Positions(const QByteArray &text, const QByteArrayList &parts)
{
    // Each search starts behind the last part found, so a part that occurs only earlier counts as
    // missing: for "ab" and the parts b, a the result is 1, -1. A miss leaves the start where it
    // was, and the later parts are still looked for.
    QList<qsizetype> out;
    qsizetype from = 0;
    for (const QByteArray &part : parts) {
        const qsizetype at = text.indexOf(part, from);
        out.append(at);
        if (at >= 0)
            from = at + part.size();
    }
    return out;
}

} // namespace

TEST_F(RoutineServer, ABasicRoutineIsStoredInTheLayoutAndOrderOfASave)
{
    SentLog log;
    ASSERT_TRUE(store->SaveRoutine("B.BAS", {"a", "b", "c"}));
    const QByteArrayList sent = log.Take();

    EXPECT_EQ(Value("^ROUTINE(\"B\",0,0)"), "3");
    EXPECT_EQ(Value("^ROUTINE(\"B\",0,1)_^ROUTINE(\"B\",0,2)_^ROUTINE(\"B\",0,3)"), "abc");
    // Basic and intermediate code share ^ROUTINE; LANG is 9 for Basic and 0 for intermediate code.
    EXPECT_EQ(Value("^ROUTINE(\"B\",\"LANG\")"), "9");
    EXPECT_EQ(Value("^ROUTINE(\"B\",\"0\",\"SIZE\")"), "9") << "three characters and three CR LF pairs";
    EXPECT_EQ(Value("$lg(^rINDEX(\"B\",\"BAS\"),2)"), "9");
    // The index entry is a list of save time and size. Only the first ten characters, the date,
    // are compared, since the time of day may have moved on before this check.
    EXPECT_EQ(Value("$e($lg(^rINDEX(\"B\",\"BAS\"),1),1,10)"), Value("$e($zdt($h,3),1,10)"));
    EXPECT_NE(Value("$g(^ROUTINE(\"B\",0))"), "") << "the $H of the save";

    // The lines travel as values first; one command then replaces the stored routine: kills,
    // lines, $H, LANG, SIZE, index entry.
    qsizetype replace = -1;
    for (qsizetype i = 0; i < sent.size(); ++i)
        if (sent[i].contains("k ^ROUTINE(\"B\")"))
            replace = i;
    // The position found is used as an index next, so the test stops here if no command held the
    // kill.
    ASSERT_GE(replace, 0) << sent.join('\n').constData();
    const QList<qsizetype> at =
        Positions(sent[replace],
                  {"k ^ROUTINE(\"B\"),^rINDEX(\"B\",\"BAS\")", "m ^ROUTINE(\"B\")=", ",0)=$H", ",\"LANG\")=9",
                   ",\"0\",\"SIZE\")=9", "s ^rINDEX(\"B\",\"BAS\")=$lb($zdt($h,3),9)"});
    EXPECT_FALSE(at.contains(-1)) << sent[replace].constData();
    const QByteArray all = sent.join('\n');
    EXPECT_LT(all.indexOf("KRtnSave(0,3)"), all.indexOf("k ^ROUTINE(\"B\")")) << "every line is on the server first";

    // Read back as stored.
    QList<QByteArray> lines;
    ASSERT_TRUE(store->LoadRoutineText("B.BAS", lines));
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_TRUE(store->RoutineExistsOfKind("B.BAS"));
}

TEST_F(RoutineServer, AMacroRoutineLoadsLineByLineWithTabsAsBlanks)
{
    PutMacroRoutine(conn, "X", {"X ; test", " s a=1\tw a", " q"});
    SentLog log;
    // The line already in the list shows that loading appends and does not clear the list first.
    QList<QByteArray> lines{"kept"};
    ASSERT_TRUE(store->LoadRoutineText("X.MAC", lines));
    EXPECT_EQ(lines, (QList<QByteArray>{"kept", "X ; test", " s a=1 w a", " q"}));
    int lineReads = 0;
    // The reference may be sent as plain code or inside a string, where its quotes are doubled, so
    // both spellings count, and a request counts once.
    for (const QByteArray &s : log.Take())
        lineReads += s.contains("^rMAC(\"\"X\"\",0,") || s.contains("^rMAC(\"X\",0,");
    EXPECT_EQ(lineReads, 4) << "the count, then one request a line";
    EXPECT_FALSE(store->RoutineExists("X.mac")) << "extensions are upper case";
    EXPECT_TRUE(store->RoutineExists("X.MAC"));
}

TEST_F(RoutineServer, ASaveThatFailsLeavesTheStoredRoutineWhole)
{
    ASSERT_TRUE(store->SaveRoutine("KEEP.MAC", {"KEEP ;", " q"}));
    // The line of 40000 characters makes the save fail. It stands second, between two ordinary
    // lines, so part of the new text could already be on the server by then.
    QList<QByteArray> lines{"KEEP ; new", QByteArray(40000, 'x'), " q"};
    EXPECT_THROW(store->SaveRoutine("KEEP.MAC", lines), ETolvanException);
    QList<QByteArray> stored;
    ASSERT_TRUE(store->LoadRoutineText("KEEP.MAC", stored));
    EXPECT_EQ(stored, (QList<QByteArray>{"KEEP ;", " q"}));
    EXPECT_EQ(Value("$d(KRtnSave)"), "0") << "the new lines' buffer is gone";
}

TEST_F(RoutineServer, CopyReplacesTheTargetAndRenameWritesItBeforeTheSourceGoes)
{
    QList<QByteArray> ten, twenty;
    for (int i = 1; i <= 10; ++i)
        ten.append(" ; line " + QByteArray::number(i));
    for (int i = 1; i <= 20; ++i)
        twenty.append(" ; old " + QByteArray::number(i));
    ASSERT_TRUE(store->SaveRoutine("SRC.MAC", ten));
    ASSERT_TRUE(store->SaveRoutine("DST.MAC", twenty));
    QString error;
    // The third argument chooses between a copy (false) and a rename (true), which removes the
    // source.
    ASSERT_TRUE(store->CopyRoutine("SRC.MAC", "DST.MAC", false, error)) << error.toStdString();
    QList<QByteArray> copied;
    ASSERT_TRUE(store->LoadRoutineText("DST.MAC", copied));
    EXPECT_EQ(copied, ten);
    EXPECT_TRUE(store->RoutineExists("SRC.MAC"));

    SentLog log;
    ASSERT_TRUE(store->CopyRoutine("SRC.MAC", "NEW.MAC", true, error)) << error.toStdString();
    const QByteArray sent = log.Take().join('\n');
    // With this order the text exists under at least one name if the work stops between the two
    // commands.
    EXPECT_LT(sent.indexOf("m ^rMAC(\"NEW\")"), sent.indexOf("k ^rMAC(\"SRC\")"));
    EXPECT_FALSE(store->RoutineExists("SRC.MAC"));
    EXPECT_TRUE(store->RoutineExists("NEW.MAC"));

    // A target that cannot be written leaves the source where it was.
    EXPECT_FALSE(store->CopyRoutine("NEW.MAC", "BAD NAME.MAC", true, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(store->RoutineExists("NEW.MAC"));
    EXPECT_FALSE(store->CopyRoutine("NEW.TXT", "X.MAC", false, error));
    EXPECT_EQ(error, QStringLiteral("Unknown routine format NEW.TXT"));
}

TEST_F(RoutineServer, DeleteTakesTheLockAndIsRefusedWhileAnotherStudioEditsTheRoutine)
{
    ASSERT_TRUE(store->SaveRoutine("GONE.MAC", {"GONE ;"}));
    TMConnect other;
    Open(other);
    // LockRoutine with 1 takes the lock and with 0 gives it back; the answer 1 means the lock was
    // granted.
    ASSERT_EQ(other.GetValueRaw("##class(%Routine).LockRoutine(\"GONE.MAC\",1)"), "1");
    QString error;
    EXPECT_FALSE(store->DeleteRoutine("GONE.MAC", error));
    EXPECT_EQ(error, QStringLiteral("Can not edit routine \"GONE.MAC\" - it is being edited by another user."));
    EXPECT_TRUE(store->RoutineExists("GONE.MAC"));

    other.ExecuteRaw("d ##class(%Routine).LockRoutine(\"GONE.MAC\",0)");
    EXPECT_TRUE(store->DeleteRoutine("GONE.MAC", error)) << error.toStdString();
    EXPECT_FALSE(store->RoutineExists("GONE.MAC"));
    EXPECT_EQ(Value("$d(^rINDEX(\"GONE\",\"MAC\"))"), "0");
    // The lock was given back: the other studio may take it now.
    EXPECT_EQ(other.GetValueRaw("##class(%Routine).LockRoutine(\"GONE.MAC\",1)"), "1");
    EXPECT_TRUE(store->DeleteRoutine("NEVER.MAC", error)) << "a routine that does not exist is no error";
}

TEST_F(RoutineServer, ExistenceOfKindTellsBasicFromIntermediateCode)
{
    ASSERT_TRUE(store->SaveRoutine("X.INT", {"X ;"}));
    EXPECT_TRUE(store->RoutineExistsOfKind("X.INT"));
    EXPECT_FALSE(store->RoutineExistsOfKind("X.BAS")) << "same nodes, LANG 0";
    EXPECT_TRUE(store->RoutineExists("X.BAS")) << "the plain test sees the shared global";
    try {
        store->RoutineExistsOfKind("X.TXT");
        ADD_FAILURE() << "no error";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown routine extension: X.TXT"));
    }
}

TEST_F(RoutineServer, AnExistenceTestWithoutAnswerIsAnErrorNotExists)
{
    ASSERT_TRUE(store->SaveRoutine("HERE.MAC", {"HERE ;"}));
    conn.SetTimeOutMilliseconds(700);
    server.signal(SIGSTOP);
    QThread::msleep(300); // the stop reaches the server before the request does
    // An answer of false would look like a free name, so the silence has to come out as an
    // exception.
    EXPECT_THROW(store->RoutineExists("HERE.MAC"), ECacheObjectError);
    server.signal(SIGCONT);
}

TEST_F(RoutineServer, TheRoutineListFollowsItsFilter)
{
    ASSERT_TRUE(store->SaveRoutine("Alpha.MAC", {"Alpha ;"}));
    ASSERT_TRUE(store->SaveRoutine("Beta.INC", {" ;"}));
    ASSERT_TRUE(store->SaveRoutine("Incline.MAC", {" ;"}));
    ASSERT_TRUE(store->SaveRoutine("%ABC.MAC", {" ;"}));
    auto names = [&](const QByteArray &filter) {
        QByteArrayList out;
        for (const auto &item : store->ListRoutines(filter))
            out.append(item.Name + ':' + QByteArray::number(item.Image));
        return out;
    };
    const QByteArrayList all = names("");
    EXPECT_TRUE(all.contains("Alpha.MAC:6"));
    EXPECT_TRUE(all.contains("Beta.INC:5"));
    EXPECT_FALSE(all.join(' ').contains("%ABC")) << "system routines only through a filter";
    EXPECT_LT(all.indexOf("Alpha.MAC:6"), all.indexOf("Beta.INC:5")) << "macro routines first";
    // Text without a wildcard is looked for anywhere in the full name, in either case: inc finds
    // Beta.INC by its extension and Incline.MAC by its start.
    const QByteArrayList inc = names("inc");
    EXPECT_TRUE(inc.contains("Beta.INC:5"));
    EXPECT_TRUE(inc.contains("Incline.MAC:6"));
    EXPECT_FALSE(inc.contains("Alpha.MAC:6"));
    // The leading % brings in the system routine, which has image 2 where the other macro routines
    // have 6.
    EXPECT_EQ(names("%ab"), QByteArrayList{"%ABC.MAC:2"});
    // A mask matches the whole name: "*" lists everything, system routines too.
    const struct
    {
        const char *filter;
        QByteArrayList listed;
    } masks[] = {
        {"*", {"%ABC.MAC:2", "Alpha.MAC:6", "Incline.MAC:6", "Beta.INC:5"}},
        {"*.inc", {"Beta.INC:5"}},
        {"a*", {"Alpha.MAC:6"}},
        {"?eta.*", {"Beta.INC:5"}},
        {" * ", {"%ABC.MAC:2", "Alpha.MAC:6", "Incline.MAC:6", "Beta.INC:5"}},
    };
    // The server may hold other routines, so only these four are compared. They are picked in the
    // order of the listing, which therefore has to match as well.
    const QByteArrayList ours = {"%ABC.MAC:2", "Alpha.MAC:6", "Incline.MAC:6", "Beta.INC:5"};
    for (const auto &m : masks) {
        QByteArrayList listed;
        for (const QByteArray &n : names(m.filter))
            if (ours.contains(n))
                listed << n;
        EXPECT_EQ(listed, m.listed) << m.filter;
    }
}

class Version4Server : public RoutineServer
{
protected:
    // The base SetUp is not called because this server needs its own start arguments. The
    // connection, the lock list and the store therefore have to be set up here, in this order,
    // since the store is built from the other two.
    void SetUp() override
    {
        KESTRIN_START_DEVSERVER(server, QString(), {QStringLiteral("--server-version"), QStringLiteral("4.0")});
        Open(conn);
        locks = std::make_unique<TObjectLocks>(conn);
        store = std::make_unique<TRoutineStore>(conn, *locks);
    }
};

TEST_F(Version4Server, NoSaveCopyOrDeleteTouchesTheIndex)
{
    SentLog log;
    ASSERT_EQ(store->ServerMajorVersion(), 4);
    ASSERT_TRUE(store->SaveRoutine("V.MAC", {"V ;"}));
    QString error;
    ASSERT_TRUE(store->CopyRoutine("V.MAC", "W.MAC", true, error)) << error.toStdString();
    ASSERT_TRUE(store->DeleteRoutine("W.MAC", error)) << error.toStdString();
    const QByteArray sent = log.Take().join('\n');
    // Without this check an empty log would pass the next one.
    EXPECT_TRUE(sent.contains("m ^rMAC(\"V\")")) << "the save was logged";
    EXPECT_FALSE(sent.contains("rINDEX")) << sent.constData();
    EXPECT_EQ(Value("$d(^rINDEX)"), "0");
}

TEST(RoutineNames, UntitledNamesAndTheNameGrammar)
{
    EXPECT_EQ(NextUntitledName({}), "Noname1");
    EXPECT_EQ(NextUntitledName({"Noname1", "Noname2"}), "Noname3");
    // The lowest free number is taken, not the one after the highest: Noname1 is free although
    // Noname2 is in use.
    EXPECT_EQ(NextUntitledName({"Noname2", "A.MAC"}), "Noname1");
    for (const char *good : {"ABC.MAC", "%Z.INC", "A.B.INT", "x1.BAS"})
        EXPECT_NO_THROW(CheckRoutineName(good)) << good;
    for (const char *bad : {"A B.MAC", "1A.MAC", "A\".MAC", "A.mac", "A", ".MAC", "A..B.MAC"})
        EXPECT_THROW(CheckRoutineName(bad), ETolvanUserError) << bad;
}

TEST(RoutineNames, SplitGivesBaseExtensionGlobalAndKind)
{
    // The last dot separates the extension, so a base name may contain dots itself. Ext keeps its
    // dot, while IndexExt drops it because the index is keyed by BAS alone.
    const TRoutineName b = TRoutineName::Split("A.B.BAS");
    EXPECT_EQ(b.Base, "A.B");
    EXPECT_EQ(b.Ext, ".BAS");
    EXPECT_EQ(b.Global, "ROUTINE");
    EXPECT_EQ(b.Kind, TObjectKind::Bas);
    EXPECT_EQ(b.IndexExt(), "BAS");
    // Split does not refuse an extension in small letters; the caller has to ask IsRoutine before
    // using the parts.
    EXPECT_FALSE(TRoutineName::Split("A.mac").IsRoutine());
}
