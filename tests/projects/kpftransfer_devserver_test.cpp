// The kpf export and import engines end to end against the development server: the project's
// node, classes and pictures travel through a file; crafted and damaged files are refused
// without touching the stored project.

#include "project_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/blob.h"
#include "listcodec/tolvanerror.h"
#include "projects/kpftransfer.h"
#include "support/recordingnotifier.h"

#include <QBuffer>
#include <QtEndian>

using namespace projecttest;
using testsupport::RecordingNotifier;

namespace {

const QByteArray OneText = "class Kpf.One\r\n{\r\n\tdescription = \"First\";\r\n}\r\n";
const QByteArray TwoText = "class Kpf.Two\r\n{\r\n\tdescription = \"Second\";\r\n}\r\n";

// Every test starts with a freshly stored KpfA and without KpfB. Files stay in memory: Export
// returns the bytes, ReadKpfFile turns them into records, and Import puts the chosen ones on the
// same server.
class KpfTransfer : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The skip in the base SetUp returns only from that function, so this one must stop by
        // itself before Conn() dereferences a null Shared.
        if (!Shared)
            return;
        notes.Attach(Conn());
        // The server outlives a single test, so projects left by the previous one are removed
        // first.
        for (const char *name : {"KpfA", "KpfB"})
            TTolvanProject::DeleteProject(Conn(), name, true);
        auto p = NewProject("KpfA");
        FillSample(*p);
        p->Modified = true;
        p->Save();
    }
    // Runs the export into a buffer. Class entries have the form "Name=description". The callback
    // supplies the text of the two known classes and answers nullopt for any other name, which
    // makes the export fail.
    QByteArray Export(const QList<QByteArray> &pictures, const QList<QByteArray> &classes, const QByteArray &name = "KpfA")
    {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        ExportKpf(file, Conn(), name, pictures, classes,
                  [](const QByteArray &cls) -> std::optional<QByteArray> {
                      if (cls == "Kpf.One")
                          return OneText;
                      if (cls == "Kpf.Two")
                          return TwoText;
                      return std::nullopt;
                  },
                  notes);
        return file.data();
    }
    // Imports over the suite's connection and passes on ImportKpf's result. Status lines are
    // appended to lines, which a test importing repeatedly has to clear itself.
    bool Import(const QList<TFileItem> &items, const QList<QByteArray> &classes, const QList<QByteArray> &pictures)
    {
        TKpfImport choice;
        choice.Classes = classes;
        choice.Pictures = pictures;
        choice.OnStatusLine = [this](const QString &line) { lines.append(line); };
        return ImportKpf(Conn(), items, choice, notes);
    }
    // No class or picture is chosen, so the outcome depends on the project record alone. Returns a
    // null string when no ETolvanUserError is thrown.
    QString ImportError(const QList<TFileItem> &items)
    {
        try {
            Import(items, {}, {});
        } catch (const ETolvanUserError &e) {
            return e.message();
        }
        return {};
    }
    QByteArray Value(const QByteArray &expression) { return Conn().GetValue(expression); }
    // $o with an empty last subscript gives the first one below ^BLOB("EXIMBLOB"), or an empty
    // string when there is none, so one leftover transfer blob is enough to return true.
    bool TransferBlobLeft() { return Value("$o(^BLOB(\"EXIMBLOB\",\"\"))") != ""; }
    QByteArray Picture(const QByteArray &name)
    {
        QBuffer data;
        data.open(QIODevice::ReadWrite);
        ReadNamedBlob(Conn(), name, data);
        return data.data();
    }
    // A 4-byte little-endian length followed by the bytes: "^Evil" becomes 5, 0, 0, 0 and then its
    // five characters.
    static QByteArray Field(const QByteArray &bytes)
    {
        char n[4];
        qToLittleEndian<qint32>(qint32(bytes.size()), n);
        return QByteArray(n, 4) + bytes;
    }
    // A transfer blob holding one node below root.
    static QByteArray Payload(const QByteArray &root, const QByteArray &value)
    {
        // The zero bytes need an explicit size, since a QByteArray made from a plain C string ends
        // at the first zero.
        return "ZGX1" + Field(root) + QByteArray("\0\0\0\0", 4) + Field(value);
    }

    RecordingNotifier notes;
    QStringList lines;
};

} // namespace

TEST_F(KpfTransfer, AProjectWithAClassAndPicturesTravelsThroughAFile)
{
    const QByteArray file = Export({"logo.bmp", "back.bmp", "missing.bmp"}, {"Kpf.One=The first class"});
    // The size 17 keeps the embedded zeros in the comparison: signature 4, kind 1, name length 4,
    // "KpfA" 4, empty extra 4.
    EXPECT_TRUE(file.startsWith(QByteArray("TLVP\0\4\0\0\0KpfA\0\0\0\0", 17)));
    EXPECT_EQ(notes.statuses.value(notes.statuses.size() - 1), "Project was exported successfully!");
    EXPECT_FALSE(TransferBlobLeft());

    const QList<TFileItem> items = ReadKpfFile(file);
    // One project, one class and three pictures, in that order, so the pictures are items 2 to 4.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[1].Kind, kpfClass);
    EXPECT_EQ(items[1].Extra, "The first class");
    EXPECT_EQ(items[1].Data, OneText);
    EXPECT_EQ(items[2].Data, PictureBytes(40000, 1));
    EXPECT_EQ(items[4].Name, "missing.bmp");
    EXPECT_TRUE(items[4].Data.isEmpty()) << "a picture without data is still a record";

    // Loaded before the project is deleted, because the comparisons below need the old values
    // after the store has lost them.
    auto original = NewProject("KpfA");
    ASSERT_TRUE(original->Open());
    TTolvanProject::DeleteProject(Conn(), "KpfA", true);
    // The chosen names differ in case from the records "Kpf.One" and "logo.bmp", so this also
    // proves that the choice is matched without regard to case.
    ASSERT_TRUE(Import(items, {"kpf.one"}, {"LOGO.BMP", "back.bmp"})) << lines.join('\n').toStdString();
    EXPECT_FALSE(TransferBlobLeft());
    auto back = NewProject("KpfA");
    ASSERT_TRUE(back->Open());
    EXPECT_EQ(back->AppTitle, original->AppTitle);
    EXPECT_EQ(back->Description, original->Description);
    EXPECT_EQ(back->AppLogoTime, original->AppLogoTime);
    EXPECT_EQ(back->AUTO, original->AUTO);
    ASSERT_EQ(back->StringTables.Count(), original->StringTables.Count());
    for (int k = 0; k < back->StringTables.Count(); ++k)
        EXPECT_EQ(back->StringTables.Items(k)->Strings, original->StringTables.Items(k)->Strings) << k;
    for (const auto &r : original->Routines)
        EXPECT_NE(back->FindRoutine(r->Name), nullptr) << r->Name.constData();
    EXPECT_NE(back->FindCSP("/csp/user/b.csp"), nullptr);
    // Picture bytes are stored as a named blob called after the project and the picture, joined by
    // a dot.
    EXPECT_EQ(Picture("KpfA.logo.bmp"), PictureBytes(40000, 1));
    EXPECT_EQ(Picture("KpfA.back.bmp"), PictureBytes(300, 2));
    EXPECT_NE(Value("$d(^oddDEF(\"Kpf.One\"))"), "0") << "the class reached the server";
    // The line shows the name as the record spells it, not the lower-case "kpf.one" that was asked
    // for.
    EXPECT_TRUE(lines.contains("Importing class 'Kpf.One'..."));
}

TEST_F(KpfTransfer, AnUnknownClassFailsTheExportNamingIt)
{
    try {
        Export({}, {"Kpf.Gone=gone"});
        // Reached only if Export returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "the export went on";
    } catch (const ETolvanUserError &e) {
        EXPECT_TRUE(e.message().contains("Kpf.Gone")) << e.message().toStdString();
    }
    EXPECT_FALSE(TransferBlobLeft());
    try {
        Export({}, {}, "NoSuchProject");
        ADD_FAILURE() << "an unstored project exported";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), "Error while exporting class!");
    }
    EXPECT_FALSE(TransferBlobLeft()) << "deleted after a failed export too";
}

TEST_F(KpfTransfer, AFileHoldingAnythingButItsProjectLeavesTheStoreAlone)
{
    // With no pictures or classes requested, the project record is the one at index 0, and its
    // data is rooted at KpfA's node.
    const QList<TFileItem> exported = ReadKpfFile(Export({}, {}));
    // $g gives an empty string for an undefined node, so the expression works either way. It joins
    // the title and the value of the project's root node for comparison after all the cases.
    const QByteArray before = Value("$g(^TLProject(\"KpfA\",\"Settings\",\"AppTitle\"))_$g(^TLProject(\"KpfA\"))");
    struct Case
    {
        TFileItem record;
        const char *expected; // part of the message
    };
    // In order: KpfA's data under the name KpfB, where the message names the root found in the
    // data; a root outside the project global; data that is no transfer blob; and the right root
    // whose content is not a project.
    const QList<Case> cases = {
        {{kpfProject, "KpfB", "", exported[0].Data}, "^TLProject(\"KpfA\")"},
        {{kpfProject, "KpfA", "", Payload("^Evil", "x")}, "^Evil"},
        {{kpfProject, "KpfA", "", "not a transfer blob"}, "nothing readable"},
        {{kpfProject, "KpfA", "", Payload("^TLProject(\"KpfA\")", "no header")}, "Error while importing class!"},
    };
    for (const Case &c : cases) {
        lines.clear();
        // An accepted file yields a null string, which contains none of the expected parts, so a
        // wrongly successful import fails here too.
        EXPECT_TRUE(ImportError({c.record}).contains(c.expected)) << c.expected;
        EXPECT_FALSE(TransferBlobLeft()) << c.expected;
    }
    // Three $d results joined, each 0 for a node that does not exist: the foreign global, the
    // project KpfB and the scratch copy of this server job ($J).
    EXPECT_EQ(Value("$d(^Evil)_$d(^TLProject(\"KpfB\"))_$d(^mtempTolvanProject($J))"), "000");
    EXPECT_EQ(Value("$g(^TLProject(\"KpfA\",\"Settings\",\"AppTitle\"))_$g(^TLProject(\"KpfA\"))"), before);
    auto kept = NewProject("KpfA");
    ASSERT_TRUE(kept->Open());
    EXPECT_EQ(kept->Images.Count(), 2);
}

TEST_F(KpfTransfer, ClassRecordsThatAreNotTheirClassAreRefused)
{
    QList<TFileItem> items = ReadKpfFile(Export({}, {}));
    // Four ways to be refused: a system class name, text defining a class other than the record's
    // name, two classes in one text, and no text at all.
    items.append({kpfClass, "%Library.TLProject", "", "class %Library.TLProject\r\n{\r\n}\r\n"});
    items.append({kpfClass, "Kpf.Two", "", "class Kpf.Other\r\n{\r\n}\r\n"});
    items.append({kpfClass, "Kpf.Pair", "", "class Kpf.Pair\r\n{\r\n}\r\nclass Kpf.Pair2\r\n{\r\n}\r\n"});
    items.append({kpfClass, "Kpf.Empty", "", ""});
    // A refused class makes the import return false instead of throwing, so all four are tried in
    // one run.
    EXPECT_FALSE(Import(items, {"%Library.TLProject", "Kpf.Two", "Kpf.Pair", "Kpf.Empty"}, {}));
    for (const char *name : {"%Library.TLProject", "Kpf.Two", "Kpf.Pair", "Kpf.Empty"}) {
        bool named = false;
        // "Importing class ..." also holds the name, so those lines are left out; only another
        // line counts as a report of the refusal.
        for (const QString &line : lines)
            named = named || (line.contains(name) && !line.startsWith("Importing"));
        EXPECT_TRUE(named) << name << ": " << lines.join('\n').toStdString();
    }
    EXPECT_EQ(Value("$d(^oddDEF(\"Kpf.Other\"))_$d(^oddDEF(\"Kpf.Pair\"))_$d(^oddDEF(\"Kpf.Pair2\"))"), "000");
    EXPECT_NE(Value("$d(^oddDEF(\"%Library.TLProject\"))"), "0") << "the system class is still there";
}

TEST_F(KpfTransfer, AFileImportsIntoAnotherNamespace)
{
    const QList<TFileItem> items = ReadKpfFile(Export({"logo.bmp", "back.bmp"}, {"Kpf.One=first"}));
    auto original = NewProject("KpfA");
    ASSERT_TRUE(original->Open());

    // A second connection to the same server, in a namespace that starts with only the system
    // classes.
    std::unique_ptr<TMConnect> second = Shared->Connect(Shared->Server.port(), "SECOND");
    ASSERT_TRUE(second->Active());
    notes.Attach(*second);
    EXPECT_EQ(second->GetValue("$d(^TLProject(\"Demo\"))"), "0") << "no demo in a further namespace";
    EXPECT_NE(second->GetValue("$d(^oddDEF(\"%Library.TLProject\"))"), "0") << "the system classes are there";
    // Removes what an earlier run against this namespace could have left, so that the checks below
    // can be met only by this import.
    second->KillVar("^TLProject(\"KpfA\")");
    second->KillVar("^oddDEF(\"Kpf.One\")");

    TKpfImport choice;
    choice.Classes = {"Kpf.One"};
    choice.Pictures = {"logo.bmp", "back.bmp"};
    // Called directly, because the Import helper is bound to the suite's own connection.
    ASSERT_TRUE(ImportKpf(*second, items, choice, notes));
    TTolvanProject copy(second.get(), "KpfA", true);
    ASSERT_TRUE(copy.Open());
    EXPECT_EQ(copy.AppTitle, original->AppTitle);
    EXPECT_EQ(copy.AUTO, original->AUTO);
    EXPECT_EQ(copy.Images.Count(), original->Images.Count());
    ASSERT_NE(copy.FindImage("logo.bmp"), nullptr);
    EXPECT_EQ(copy.FindImage("logo.bmp")->Data(), PictureBytes(40000, 1));
    EXPECT_NE(second->GetValue("$d(^oddDEF(\"Kpf.One\"))"), "0");
    // TransferBlobLeft looks through Conn(), so the other namespace is queried here by hand.
    EXPECT_EQ(second->GetValue("$o(^BLOB(\"EXIMBLOB\",\"\"))"), "");
    second->SetActive(false);
}

// The project goes in place after its classes: an import stopped by a class that cannot be saved
// leaves the stored project as it was (not the file's, naming a class that never arrived), keeps
// the class saved before the stop, says so, and leaves no scratch.
TEST_F(KpfTransfer, AnImportStoppedByAClassLeavesTheStoredProjectAsItWas)
{
    const QList<TFileItem> items = ReadKpfFile(Export({"logo.bmp"}, {"Kpf.One=first", "Kpf.Two=second"}));
    {
        // The stored project must differ from the exported one, in its title and in a picture (500
        // bytes against 40000). Otherwise the final comparison would pass even if the file's
        // project had been put in place.
        auto changed = NewProject("KpfA");
        ASSERT_TRUE(changed->Open());
        changed->AppTitle = "changed after the export";
        changed->FindImage("logo.bmp")->SetData(PictureBytes(500, 9));
        changed->Save(true);
    }
    auto before = NewProject("KpfA");
    ASSERT_TRUE(before->Open());
    // Makes the ^oddDEF check at the end show what this import stored, not what was there before.
    Conn().Execute("d Delete^%apiOBJ(\"Kpf.One,Kpf.Two\")");

    TKpfImport choice;
    choice.Classes = {"Kpf.One", "Kpf.Two"};
    choice.Pictures = {"logo.bmp"};
    choice.OnStatusLine = [this](const QString &line) { lines.append(line); };
    // Owns the class it receives. Kpf.One is saved for real, and the empty return lets the import
    // go on to Kpf.Two, where the throw stands for a failed save.
    choice.OnClassImported = [this](TTolvanProject &, std::unique_ptr<TCacheClass> cls, int) -> QString {
        if (cls->Name == "Kpf.Two")
            throw ETolvanUserError(QStringLiteral("Error while saving class!"));
        cls->Loaded = true;
        cls->Undo.ResetClean();
        TClassStore(Conn()).Save(*cls);
        return {};
    };
    EXPECT_THROW(ImportKpf(Conn(), items, choice, notes), ETolvanUserError);

    auto after = NewProject("KpfA");
    ASSERT_TRUE(after->Open());
    // A snapshot holds whole pictures in hex, so on failure only the start of the first differing
    // part is printed.
    EXPECT_EQ(Snapshot(*after), Snapshot(*before)) << Difference(Snapshot(*after), Snapshot(*before)).constData();
    // M works strictly from left to right, so this is ($d(One)>0)_$d(Two): 1 for the class that
    // was saved, then 0 for the one that was not.
    EXPECT_EQ(Value("$d(^oddDEF(\"Kpf.One\"))>0_$d(^oddDEF(\"Kpf.Two\"))"), "10");
    // Asks for the whole scratch global rather than this job's node, so a copy left by any job
    // would show.
    EXPECT_EQ(Value("$d(^mtempTolvanProject)"), "0");
    EXPECT_FALSE(TransferBlobLeft());
    EXPECT_TRUE(lines.filter("is as it was").size() == 1) << lines.join('\n').toStdString();
}
