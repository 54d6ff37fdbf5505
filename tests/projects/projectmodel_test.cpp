// The project model without a server: item look-ups, events, and the refusals that come before
// any request.

#include "connection/mconnect.h"
#include "listcodec/tolvanerror.h"
#include "projects/tolvanproject.h"

#include <gtest/gtest.h>

namespace {

// A null connection is enough here, because adding, finding and removing items work on the
// project's own collections and send nothing.
TEST(ProjectModel, AddFindsExactNamesAndRemoveAnswersTheFormerIndex)
{
    TTolvanProject p(nullptr, "P", false);
    EXPECT_EQ(p.Name, "P");
    EXPECT_EQ(p.OldName, "P");
    EXPECT_EQ(p.AppLogoTime, 0);
    TFormItem *first = p.AddClass("Demo.A");
    // Adding a name that is already present hands back the existing item, so a repeated add can
    // neither duplicate an entry nor lose the fields set on it.
    EXPECT_EQ(p.AddClass("Demo.A"), first);
    EXPECT_NE(p.AddClass("demo.a"), first); // exact comparison: a second item
    EXPECT_EQ(p.Classes.Count(), 2);
    // New items go to the end: "Demo.A" took index 0, so the separate item "demo.a" is at 1.
    EXPECT_EQ(p.IndexOfClass("demo.a"), 1);
    EXPECT_EQ(p.FindClass("Demo.B"), nullptr);

    p.AddRoutine("A.MAC");
    p.AddRoutine("B.INT");
    EXPECT_EQ(p.RemoveRoutine("C.MAC"), -1);
    EXPECT_EQ(p.Routines.Count(), 2);
    // The answer is the index the item had before it was removed. "B.INT" was added second, so it
    // is 1, while the unknown name above gives -1 and leaves the count at 2.
    EXPECT_EQ(p.RemoveRoutine("B.INT"), 1);
    EXPECT_EQ(p.FindRoutine("B.INT"), nullptr);

    TStringTableItem *t = p.StringTables.Add();
    t->Locale = "ru";
    EXPECT_EQ(p.IndexOfStringTable("ru"), 0);
    EXPECT_EQ(p.IndexOfStringTable("RU"), -1);
}

TEST(ProjectModel, AssignCopiesEveryField)
{
    TImageItem a;
    a.Name = "a.bmp";
    // The literal suffix keeps the full length of four bytes. Built from a plain char pointer, the
    // array would end at the zero byte, and the copy of binary data would not be tested.
    a.SetData("BM\0\1"_qba);
    TImageItem b;
    b.Assign(a);
    EXPECT_EQ(b.Name, "a.bmp");
    EXPECT_EQ(b.Data(), a.Data());
    EXPECT_FALSE(b.Unread());

    TStringTableItem s;
    s.Locale = "en";
    s.Strings = {"a=1", "b=2"};
    TStringTableItem c;
    c.Assign(s);
    EXPECT_EQ(c.Locale, "en");
    EXPECT_EQ(c.Strings, s.Strings);

    // New bytes make an unread picture a picture again.
    TImageItem unread;
    unread.MarkUnread();
    EXPECT_TRUE(unread.Unread());
    unread.SetData("x");
    EXPECT_FALSE(unread.Unread());
}

TEST(ProjectModel, RefusingEventsStopSilentlyAndDestroyIsAnnounced)
{
    // Declared outside the inner block because OnDestroy runs while the project is being destroyed
    // at the closing brace, and the handler still writes into this variable then.
    QByteArray destroyed;
    {
        TTolvanProject p(nullptr, "P", true);
        p.AddRoutine("A.MAC");
        // Set by hand so that the check after the refused save means something: a save that is not
        // carried out has to leave the flag as it was.
        p.Modified = true;
        p.OnBeforeOpen = [](TTolvanProject &, const QByteArray &, bool &allow) { allow = false; };
        p.OnBeforeSave = [](TTolvanProject &, const QByteArray &, bool &allow) { allow = false; };
        bool saved = false;
        p.OnAfterSave = [&](TTolvanProject &, const QByteArray &) { saved = true; };
        // Without a connection, anything sent would raise: refused, nothing is.
        EXPECT_FALSE(p.Open());
        EXPECT_EQ(p.Routines.Count(), 1);
        EXPECT_NO_THROW(p.Save());
        EXPECT_FALSE(saved);
        EXPECT_TRUE(p.Modified);
        p.OnDestroy = [&](TTolvanProject &, const QByteArray &name) { destroyed = name; };
    }
    EXPECT_EQ(destroyed, "P");
    EXPECT_NO_THROW(TTolvanProject(nullptr, "Q", false)); // no OnDestroy: nothing happens
}

// Names that would become empty subscripts are refused before anything is sent.
TEST(ProjectModel, EmptyNamesIdsAndLocalesAreRefusedBeforeAnyRequest)
{
    TMConnect connection; // never connected: a request would raise another error
    // Counts across the whole table, so the single check after the loop covers the cases together.
    // The connection's own error could not be mistaken for a refusal either, since the message
    // text is compared too.
    int requests = 0;
    connection.OnRequestStarted = [&] { ++requests; };
    const struct
    {
        const char *what;
        std::function<void(TTolvanProject &)> spoil;
        const char *message;
    } cases[] = {
        {"empty project name", [](TTolvanProject &p) { p.Name.clear(); }, "no name"},
        {"empty string id",
         [](TTolvanProject &p) {
             TStringTableItem *t = p.StringTables.Add();
             t->Locale = "ru";
             // The id is the part before the equal sign, so "=text" has an empty one. The valid
             // "a=1" before it shows that the check goes past the first string.
             t->Strings = {"a=1", "=text"};
         },
         "a string of the table \"ru\" has no id"},
        {"empty locale", [](TTolvanProject &p) { p.StringTables.Add()->Strings = {"a=1"}; },
         "a string table has no locale"},
        {"empty class name", [](TTolvanProject &p) { p.AddClass(""); }, "one of its classes has no name"},
        {"empty AUTO class", [](TTolvanProject &p) { p.AUTO = {"=Main"}; }, "a form created at start"},
    };
    for (const auto &c : cases) {
        // A fresh project for each case, so that the message found belongs to this one defect and
        // not to one left by an earlier case.
        TTolvanProject p(&connection, "P", true);
        p.Modified = true;
        c.spoil(p);
        try {
            // Forced, so no question about replacing a stored project can come first. That matters
            // for the cleared name, which then differs from OldName.
            p.Save(true);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const ETolvanUserError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_TRUE(p.Modified) << c.what;
    }
    EXPECT_EQ(requests, 0);
}

} // namespace
