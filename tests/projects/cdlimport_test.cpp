/*
 * Checks how parsed CDL classes are completed and then taken in one by one, without a server:
 * Recorder stands in for the user and the store through the hooks of TCDLImport. ImportCDLClasses
 * first lets the user choose among several classes, then asks about each chosen one that exists,
 * and hands over ownership of those to be saved. The overwrite answer is passed by reference, so
 * it carries from one call to the next and also tells the caller of a cancel. The tests compare
 * the order of questions and imports, not only their number.
 */
#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/storagedefinitions.h"
#include "listcodec/tolvanerror.h"
#include "projects/cdlimport.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TCacheClass> Class(const QByteArray &name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->SetName(name);
    return cls;
}

std::vector<std::unique_ptr<TCacheClass>> Classes(const QList<QByteArray> &names)
{
    std::vector<std::unique_ptr<TCacheClass>> classes;
    for (const QByteArray &name : names)
        classes.push_back(Class(name));
    return classes;
}

TEST(CDLImport, ParsedClassesGetWhatTheServerNeedsToSaveThem)
{
    // "Gone" names no storage of this class, so completing it must clear the strategy. The three
    // properties cover the cases of the initial expression: Plain gets one, Calc is calculated and
    // gets none, Given keeps its 5.
    auto cls = Class("Demo.A");
    cls->StorageStrategy = "Gone";
    TCacheProperty plain;
    plain.Name = "Plain";
    TCacheProperty calculated;
    calculated.Name = "Calc";
    calculated.Calculated = true;
    TCacheProperty given;
    given.Name = "Given";
    given.InitialExpression = "5";
    cls->Properties.Add(plain);
    cls->Properties.Add(calculated);
    cls->Properties.Add(given);
    CompleteImportedClass(*cls);
    EXPECT_EQ(cls->StorageStrategy, "");
    EXPECT_EQ(cls->SoapBindingStyle, "document");
    EXPECT_EQ(cls->SoapBodyUse, "literal");
    // The value is two quote characters, the expression for an empty string, while Calc's below is
    // really empty.
    EXPECT_EQ(cls->GetProperty("Plain")->InitialExpression, "\"\"");
    EXPECT_EQ(cls->GetProperty("Calc")->InitialExpression, "");
    EXPECT_EQ(cls->GetProperty("Given")->InitialExpression, "5");

    // One storage names the strategy; with two the class keeps its own; set SOAP values stay.
    cls->Storages.Add()->Name = "Default";
    cls->SoapBodyUse = "encoded";
    // Runs on the class already completed above, so it also shows that a second pass leaves set
    // values alone.
    CompleteImportedClass(*cls);
    EXPECT_EQ(cls->StorageStrategy, "Default");
    EXPECT_EQ(cls->SoapBodyUse, "encoded");
    cls->Storages.Add()->Name = "Other";
    // With Default and Other both present, taking the first storage's name would give "Default"
    // here and fail the check.
    cls->StorageStrategy = "Other";
    CompleteImportedClass(*cls);
    EXPECT_EQ(cls->StorageStrategy, "Other");
}

// Records what the import asks and takes.
struct Recorder
{
    // Names that ClassExists answers true for. It is looked up at the time of the question, so a
    // test can fill it before or after calling Hooks().
    QList<QByteArray> existing;
    QList<int> answers; // given in turn to the overwrite questions
    std::optional<QList<QByteArray>> kept; // the selection's answer; unset: all offered
    QList<QList<QByteArray>> offered;
    QList<QByteArray> asked;
    QList<QByteArray> imported;
    // Grows together with imported: entry i tells whether class i was there before.
    QList<bool> replaced;

    // The hooks hold a pointer to this Recorder, so it must outlive them. Calling it again gives
    // new hooks that go on writing to the same lists.
    TCDLImport Hooks()
    {
        TCDLImport hooks;
        hooks.ChooseClasses = [this](const QList<QByteArray> &names) -> std::optional<QList<QByteArray>> {
            offered << names;
            return kept ? kept : std::optional<QList<QByteArray>>(names);
        };
        hooks.ClassExists = [this](const QByteArray &name) { return existing.contains(name); };
        hooks.AskOverwrite = [this](const QByteArray &name) {
            asked << name;
            // An unplanned question is answered with Cancel, which stops the import and shows up
            // in the lists, instead of taking from an empty list.
            return answers.isEmpty() ? OverwriteAnswer::Cancel : answers.takeFirst();
        };
        // The hook owns the class and lets it go on return; only its name is kept.
        hooks.Import = [this](std::unique_ptr<TCacheClass> cls, bool existed) {
            imported << cls->Name;
            replaced << existed;
        };
        return hooks;
    }
};

TEST(CDLImport, OneClassNeedsNoChoiceAndOfThreeTheUncheckedOneStaysOut)
{
    Recorder r;
    int answer = OverwriteAnswer::Ask;
    ImportCDLClasses(Classes({"Demo.One"}), 5, r.Hooks(), answer);
    EXPECT_TRUE(r.offered.isEmpty());
    EXPECT_EQ(r.imported, QList<QByteArray>{"Demo.One"});

    Recorder three;
    // The selection leaves out Demo.B, though all three must have been offered in file order.
    three.kept = QList<QByteArray>{"Demo.A", "Demo.C"};
    ImportCDLClasses(Classes({"Demo.A", "Demo.B", "Demo.C"}), 5, three.Hooks(), answer);
    EXPECT_EQ(three.offered, (QList<QList<QByteArray>>{{"Demo.A", "Demo.B", "Demo.C"}}));
    EXPECT_EQ(three.imported, QList<QByteArray>({"Demo.A", "Demo.C"}));

    // Cancel in the selection imports nothing.
    Recorder cancelled;
    TCDLImport hooks = cancelled.Hooks();
    // An unset optional means cancelled, unlike a list that holds no names.
    hooks.ChooseClasses = [](const QList<QByteArray> &) { return std::optional<QList<QByteArray>>(); };
    ImportCDLClasses(Classes({"Demo.A", "Demo.B"}), 5, hooks, answer);
    EXPECT_TRUE(cancelled.imported.isEmpty());
}

TEST(CDLImport, ExistingClassesAreReplacedOnlyAfterTheQuestion)
{
    // Yes for the first, No for the second, a new class in between comes in unasked; Yes to All
    // then answers for this file and the next file of the same command.
    Recorder r;
    r.existing = {"Demo.A", "Demo.B", "Demo.D", "Demo.E", "Demo.F"};
    r.answers = {OverwriteAnswer::Yes, OverwriteAnswer::No, OverwriteAnswer::YesToAll};
    int answer = OverwriteAnswer::Ask;
    // A is asked and replaced, B is asked and left out, New comes in unasked, and D gets Yes to
    // All, so E is replaced without a question. That makes three questions and four imports.
    ImportCDLClasses(Classes({"Demo.A", "Demo.B", "Demo.New", "Demo.D", "Demo.E"}), 5, r.Hooks(), answer);
    EXPECT_EQ(r.asked, QList<QByteArray>({"Demo.A", "Demo.B", "Demo.D"}));
    EXPECT_EQ(r.imported, QList<QByteArray>({"Demo.A", "Demo.New", "Demo.D", "Demo.E"}));
    EXPECT_EQ(r.replaced, QList<bool>({true, false, true, true}));
    EXPECT_EQ(answer, OverwriteAnswer::YesToAll);
    // The same answer variable goes in again, still YesToAll, so the count of questions stays at 3
    // although Demo.F exists.
    ImportCDLClasses(Classes({"Demo.F"}), 5, r.Hooks(), answer);
    EXPECT_EQ(r.asked.size(), 3);
    EXPECT_EQ(r.imported.last(), "Demo.F");

    // Cancel stops at once and tells the caller.
    Recorder c;
    c.existing = {"Demo.B"};
    c.answers = {OverwriteAnswer::Cancel};
    // Must be reset: left at YesToAll, it would replace Demo.B without a question and the Cancel
    // would never be given.
    answer = OverwriteAnswer::Ask;
    // Demo.A is new and already imported when the question about Demo.B is cancelled; Demo.C is
    // not reached.
    ImportCDLClasses(Classes({"Demo.A", "Demo.B", "Demo.C"}), 5, c.Hooks(), answer);
    EXPECT_EQ(c.imported, QList<QByteArray>{"Demo.A"});
    EXPECT_EQ(answer, OverwriteAnswer::Cancel);
}

TEST(CDLImport, AFailedSaveEndsTheImportAndKeepsWhatCameBefore)
{
    Recorder r;
    TCDLImport hooks = r.Hooks();
    // Replaces the recording hook by one that fails on the second class. The exception must pass
    // through ImportCDLClasses to the caller, with A kept and C never tried.
    hooks.Import = [&r](std::unique_ptr<TCacheClass> cls, bool) {
        if (cls->Name == "Demo.B")
            throw ETolvanUserError(QStringLiteral("Error while saving class!"));
        r.imported << cls->Name;
    };
    int answer = OverwriteAnswer::Ask;
    EXPECT_THROW(ImportCDLClasses(Classes({"Demo.A", "Demo.B", "Demo.C"}), 5, hooks, answer), ETolvanUserError);
    EXPECT_EQ(r.imported, QList<QByteArray>{"Demo.A"});
}

} // namespace
