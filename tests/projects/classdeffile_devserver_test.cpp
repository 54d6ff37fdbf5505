// Class and form definition files end to end against the development server: a class and a form
// with its design and reports travel through a file and come back; a file that does not hold
// only class definitions is refused before anything is restored, and a form whose import fails
// keeps its previous definition and design.

#include "project_fixture.h"
#include "xml_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/blob.h"
#include "listcodec/tolvanerror.h"
#include "classmodel/formreports.h"
#include "projects/classdeffile.h"
#include "projects/transferblob.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace projecttest;

namespace {

// Gives each test a freshly made form Kff.Form with a design and two reports, and removes it
// afterwards. Demo.Person, used by the first test, is not made here and has to be on the server
// already.
class DefinitionFiles : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it is checked here before
        // the connection is used.
        if (IsSkipped())
            return;
        // Clears what an interrupted run may have left, so the class and its blobs start from a
        // known state.
        DropForm();
        Conn().Execute("s c=##class(%Dictionary.ClassDefinition).%New(\"Kff.Form\"),c.Super=\"%Persistent\","
                       "c.Description=\"before\" d c.%Save()");
        PutBlob("Kff.Form", "design of Kff.Form");
        // The two reports differ in size and content, so a mix-up of Sales and Stock on the way
        // back would be noticed.
        PutBlob("Kff.Form.TLVReport.Sales", PictureBytes(3000, 1));
        PutBlob("Kff.Form.TLVReport.Stock", PictureBytes(700, 2));
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too, and then there is nothing to clean up.
        if (!IsSkipped())
            DropForm();
    }
    // One name can have several blobs, so each is looked up and deleted again until the lookup
    // finds none. The class definition and the routine KffX, which one test creates, are removed
    // directly from their globals.
    void DropForm()
    {
        for (const char *name : {"Kff.Form", "Kff.Form.TLVReport.Sales", "Kff.Form.TLVReport.Stock"})
            for (qint32 id = NamedBlobId(Conn(), name); id > 0; id = NamedBlobId(Conn(), name))
                Conn().DeleteBlob(id);
        Conn().Execute("k ^oddDEF(\"Kff.Form\"),^rMAC(\"KffX\")");
    }
    // A failed assertion returns from this helper only; the calling test goes on, already marked
    // as failed.
    void PutBlob(const QByteArray &name, const QByteArray &bytes)
    {
        QBuffer data;
        data.setData(bytes);
        data.open(QIODevice::ReadOnly);
        ASSERT_TRUE(WriteNamedBlob(Conn(), name, data));
    }
    QByteArray Blob(const QByteArray &name)
    {
        QBuffer data;
        data.open(QIODevice::ReadWrite);
        ReadNamedBlob(Conn(), name, data);
        return data.data();
    }
    QByteArray V(const QByteArray &expression) { return Conn().GetValue(expression); }
    // The studio's reading of a stored class, as the XML document it writes of it.
    QByteArray ClassText(const QByteArray &name)
    {
        // An empty result means the class could not be loaded. Two missing classes would therefore
        // compare equal, which is why the first test asserts that its text is not empty.
        TCacheClass cls;
        cls.SetName(name);
        if (!TClassStore(Conn()).Load(cls, false))
            return {};
        return xmltest::WriteClassDocument(cls);
    }
    // A file made of the given references, exported in order.
    QByteArray FileOf(const QList<QByteArray> &references)
    {
        // Builds files the regular export would not write, such as one with a routine or with a
        // report's data left out. The references are appended one after another to a single
        // transfer blob, and its raw bytes are copied out inside the callback, where its id is
        // known.
        QByteArray contents;
        WithTransferBlob(Conn(), "no blob", [&](const QByteArray &id) {
            for (const QByteArray &reference : references)
                EXPECT_EQ(V("$$ExportToBLOB^%ZGLEXIM(" + id + ',' + StringLiteral(reference) + ')').toInt() > 0, true)
                    << reference.toStdString();
            QBuffer raw;
            raw.open(QIODevice::ReadWrite);
            Conn().ReadRawBlob(id.toInt(), raw);
            contents = raw.data();
        });
        return contents;
    }
};

TEST_F(DefinitionFiles, AClassComesBackEqualFromItsFileAndTheFileIsWrittenWhole)
{
    const QByteArray before = ClassText("Demo.Person");
    ASSERT_FALSE(before.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("Demo.Person.kcf");
    ExportDefinitionFile(Conn(), TDefinitionFile::Class, "Demo.Person", path);
    const QByteArray contents = xmltest::ReadFileBytes(path);
    ASSERT_FALSE(contents.isEmpty());

    // The stored definition is removed first, so the equal text afterwards can only come from the
    // file.
    Conn().Execute("k ^oddDEF(\"Demo.Person\")");
    ASSERT_EQ(V("$d(^oddDEF(\"Demo.Person\"))"), "0");
    const TDefinitionImport result = ImportDefinition(Conn(), TDefinitionFile::Class, contents);
    EXPECT_EQ(result.Classes, QByteArrayList{"Demo.Person"});
    EXPECT_EQ(result.Imported, QByteArrayList{"Demo.Person"});
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join('\n').toStdString();
    EXPECT_EQ(ClassText("Demo.Person"), before);

    // An edit made after the export is replaced, not mixed with the file's definition.
    Conn().Execute("s ^oddDEF(\"Demo.Person\",\"a\",\"Added\")=\"\"");
    // The added node lies below the class's own entry. A restore that only wrote the file's nodes
    // over the stored ones would leave it there, so the old definition has to go first.
    ImportDefinition(Conn(), TDefinitionFile::Class, contents);
    EXPECT_EQ(V("$d(^oddDEF(\"Demo.Person\",\"a\",\"Added\"))"), "0");
    EXPECT_EQ(ClassText("Demo.Person"), before);

    // A failed export leaves the file as it was: the class does not exist.
    EXPECT_THROW(ExportDefinitionFile(Conn(), TDefinitionFile::Class, "Demo.Missing", path), ETolvanUserError);
    // The path still holds the good export from above, so equal bytes show that the failed one
    // neither emptied nor replaced it.
    EXPECT_EQ(xmltest::ReadFileBytes(path), contents);
    // $d gives 0 when a node has neither a value nor anything below it: this process, $j, left no
    // transfer data behind.
    EXPECT_EQ(V("$d(^mtempKestrinTransfer($j))"), "0");
}

TEST_F(DefinitionFiles, AFormReturnsWithItsDesignAndReportsUnderNewBlobsAndTheOldNames)
{
    const QByteArray classBefore = ClassText("Kff.Form");
    const QByteArray sales = Blob("Kff.Form.TLVReport.Sales");
    const QByteArray stock = Blob("Kff.Form.TLVReport.Stock");
    EXPECT_EQ(ListFormReports(Conn(), "Kff.Form"), (QByteArrayList{"Sales", "Stock"}));
    const QByteArray contents = ExportDefinition(Conn(), TDefinitionFile::Form, "Kff.Form");
    // Taken before the import, since afterwards the name leads to the new blob.
    const qint32 oldDesign = NamedBlobId(Conn(), "Kff.Form");

    // Imported over the stored form: the blobs are replaced, the old ones deleted.
    TDefinitionImport result = ImportDefinition(Conn(), TDefinitionFile::Form, contents);
    EXPECT_EQ(result.Imported, QByteArrayList{"Kff.Form"});
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join('\n').toStdString();
    const qint32 newDesign = NamedBlobId(Conn(), "Kff.Form");
    // Blob ids count upwards, so a greater id proves a new blob and not the old one written over.
    EXPECT_GT(newDesign, oldDesign);
    EXPECT_EQ(V("$d(^BLOB(" + QByteArray::number(oldDesign) + "))"), "0");
    // The name's entry lists blob ids as its subscripts. $o asks for the next one after the new
    // id, and an empty answer means the new id is the last.
    EXPECT_EQ(V("$o(^BLOB(\"Kff.Form\"," + QByteArray::number(newDesign) + "))"), "");

    // Deleted everywhere, then imported: class, design and both reports return.
    QList<qint32> deleted;
    // The ids must be collected before DropForm, which removes the names they are found by.
    for (const char *name : {"Kff.Form", "Kff.Form.TLVReport.Sales", "Kff.Form.TLVReport.Stock"})
        deleted << NamedBlobId(Conn(), name);
    DropForm();
    result = ImportDefinition(Conn(), TDefinitionFile::Form, contents);
    EXPECT_EQ(result.Imported, QByteArrayList{"Kff.Form"});
    EXPECT_EQ(ClassText("Kff.Form"), classBefore);
    EXPECT_EQ(Blob("Kff.Form"), "design of Kff.Form");
    EXPECT_EQ(Blob("Kff.Form.TLVReport.Sales"), sales);
    EXPECT_EQ(Blob("Kff.Form.TLVReport.Stock"), stock);
    int k = 0;
    for (const char *name : {"Kff.Form", "Kff.Form.TLVReport.Sales", "Kff.Form.TLVReport.Stock"}) {
        // Both loops go through the names in the same order, so k pairs each new blob with the
        // deleted one of the same name.
        EXPECT_GT(NamedBlobId(Conn(), name), deleted[k++]) << name;
        // Checks the way back as well: the name leads to the id, and the blob with that id carries
        // the name.
        EXPECT_EQ(V("$g(^BLOB(" + QByteArray::number(NamedBlobId(Conn(), name)) + ",\"Name\"))"), name);
    }
}

TEST_F(DefinitionFiles, AFormWithoutDesignOrReportDataIsNotExported)
{
    // Takes away all data of the Stock report and leaves the form, its design and Sales in place.
    for (qint32 id = NamedBlobId(Conn(), "Kff.Form.TLVReport.Stock"); id > 0; id = NamedBlobId(Conn(), "Kff.Form.TLVReport.Stock"))
        Conn().DeleteBlob(id);
    // Turns the outcome into a text to compare: the message of the refusal, or an empty string
    // when the export succeeds.
    const auto error = [&](const TReportNames &reports) {
        try {
            ExportDefinition(Conn(), TDefinitionFile::Form, "Kff.Form", reports);
        } catch (const ETolvanUserError &e) {
            return e.message();
        }
        return QString();
    };
    // The given function still names Stock, whose blob is gone, so the export has to stop instead
    // of writing a file with a report missing.
    EXPECT_EQ(error([](const QByteArray &) { return QByteArrayList{"Sales", "Stock"}; }),
              "Can't find data for 'Stock' report!");
    // With an empty TReportNames the same form exports without an error, so the refusal above came
    // from the name the function gave.
    EXPECT_EQ(error({}), QString());
    // Without its design blob the class is still stored, but no longer counts as a form.
    Conn().DeleteBlob(NamedBlobId(Conn(), "Kff.Form"));
    EXPECT_EQ(error({}), "Kff.Form is not valid form class.");
    // Neither the refused exports nor the successful one may leave an entry under the transfer
    // blob's name.
    EXPECT_EQ(V("$d(^BLOB(\"EXIMBLOB\"))"), "0");
}

TEST_F(DefinitionFiles, AFailedFormImportKeepsThePreviousDefinitionAndDesign)
{
    // A file whose report name entry arrives without the report's data.
    const QByteArray design = QByteArray::number(NamedBlobId(Conn(), "Kff.Form"));
    // Made before the edits below, so the file holds the older definition and design. It names the
    // Sales report but lacks the ^BLOB entry with that report's data, so the failure concerns the
    // report and not the class or the design.
    const QByteArray broken = FileOf({"^oddDEF(\"Kff.Form\")", "^BLOB(\"Kff.Form\")", "^BLOB(" + design + ")",
                                      "^BLOB(\"Kff.Form.TLVReport.Sales\")"});
    Conn().Execute("s ^oddDEF(\"Kff.Form\",4)=\"edited since\"");
    // Writing to an existing name keeps its blob id, which is why the id taken at the start is
    // still the one expected after the import.
    PutBlob("Kff.Form", "previous design");
    const QByteArray classBefore = ClassText("Kff.Form");
    // The root of ^BLOB holds the last id given out. Ids above it belong to blobs made during the
    // import.
    const QByteArray lastBlob = V("^BLOB");

    const TDefinitionImport result = ImportDefinition(Conn(), TDefinitionFile::Form, broken);
    EXPECT_TRUE(result.Imported.isEmpty());
    ASSERT_EQ(result.Errors.size(), 1);
    // The message has to name the report whose data is missing.
    EXPECT_TRUE(result.Errors.first().contains("Kff.Form.TLVReport.Sales")) << result.Errors.first().toStdString();
    EXPECT_EQ(ClassText("Kff.Form"), classBefore);
    EXPECT_EQ(QByteArray::number(NamedBlobId(Conn(), "Kff.Form")), design);
    EXPECT_EQ(Blob("Kff.Form"), "previous design");
    // The blobs made for the arriving data are gone again (the transfer blob included).
    for (qint64 id = lastBlob.toLongLong() + 1; id <= V("^BLOB").toLongLong(); ++id)
        EXPECT_EQ(V("$d(^BLOB(" + QByteArray::number(id) + "))"), "0") << id;
    // Two $d results joined into one string: "00" means that both the local variable and the
    // transfer global are undefined.
    EXPECT_EQ(V("$d(KestrinCarriedBlob)_$d(^mtempKestrinTransfer($j))"), "00");
}

TEST_F(DefinitionFiles, AFileHoldingMoreThanClassDefinitionsIsRefusedBeforeAnythingIsRestored)
{
    Conn().Execute("s ^rMAC(\"KffX\",0)=1,^rMAC(\"KffX\",0,1)=\" q\"");
    const QByteArray withRoutine = FileOf({"^oddDEF(\"Kff.Form\")", "^rMAC(\"KffX\")"});
    const QByteArray form = ExportDefinition(Conn(), TDefinitionFile::Form, "Kff.Form");
    // Class and routine are removed after both files were made, so any part restored by a refused
    // import would be seen.
    Conn().Execute("k ^oddDEF(\"Kff.Form\"),^rMAC(\"KffX\")");
    const QByteArray lastBlob = V("^BLOB");
    // The routine makes the first file unfit for either kind. The form's file is refused as a
    // class file because it also carries blobs.
    for (const auto &[contents, kind] : {std::pair{withRoutine, TDefinitionFile::Class}, {withRoutine, TDefinitionFile::Form},
                                         {form, TDefinitionFile::Class}}) {
        EXPECT_THROW(ImportDefinition(Conn(), kind, contents), ETolvanUserError);
        EXPECT_EQ(V("$d(^oddDEF(\"Kff.Form\"))_$d(^rMAC(\"KffX\"))"), "00");
    }
    // No blob was made after the transfer blob's.
    EXPECT_EQ(V("$o(^BLOB(" + lastBlob + "))=+$o(^BLOB(" + lastBlob + "))"), "0");

    // The listings themselves.
    const struct
    {
        // The global references a file lists, checked here without any file or import. A class
        // entry is needed, with one plain name and no further subscript; names with a leading % or
        // a quote inside are refused. Blob entries pass only for a form, and a named one must be
        // the form's own name or that name followed by .TLVReport. and a report name that is not
        // empty.
        QList<QByteArray> roots;
        TDefinitionFile kind;
        bool refused;
    } cases[] = {
        {{"^oddDEF(\"A.B\")", "^oddDEF(\"C\")"}, TDefinitionFile::Class, false},
        {{"^oddDEF(\"A.B\")", "^BLOB(\"A.B\")", "^BLOB(7)", "^BLOB(\"A.B.TLVReport.R\")", "^BLOB(9)"}, TDefinitionFile::Form, false},
        {{"^oddDEF(\"A.B\")", "^rMAC(\"X\")"}, TDefinitionFile::Class, true},
        {{"^oddDEF(\"%A.B\")"}, TDefinitionFile::Class, true},
        {{"^oddDEF(\"A.B\")", "^BLOB(7)"}, TDefinitionFile::Class, true},
        {{"^oddDEF(\"A.B\")", "^BLOB(\"Other\")"}, TDefinitionFile::Form, true},
        {{"^oddDEF(\"A.B\")", "^BLOB(\"A.B.TLVReport.\")"}, TDefinitionFile::Form, true},
        {{"^oddDEF(\"A.B\")", "^BLOB(\"TLVReport.R\")"}, TDefinitionFile::Form, true},
        {{"^oddDEF(\"A.B\",1)"}, TDefinitionFile::Class, true},
        {{"^oddDEF(\"A\"\"B\")"}, TDefinitionFile::Class, true},
        {{"^BLOB(7)"}, TDefinitionFile::Form, true},
        {{}, TDefinitionFile::Class, true},
    };
    for (const auto &c : cases) {
        // Only the kind of exception counts as a refusal; another type would escape and fail the
        // test.
        bool refused = false;
        try {
            DefinitionClasses(c.roots, c.kind);
        } catch (const ETolvanUserError &) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << QByteArrayList(c.roots).join(' ').toStdString();
    }
}

TEST(DefinitionFileKinds, ComeFromTheExtension)
{
    // The case of the extension and the folder before it don't matter. A bare "kcf" has no dot and
    // thus no extension, so it gives no kind, just like the unknown .cdl.
    EXPECT_EQ(DefinitionFileOf("a/B.KCF"), TDefinitionFile::Class);
    EXPECT_EQ(DefinitionFileOf("b.kff"), TDefinitionFile::Form);
    EXPECT_EQ(DefinitionFileOf("c.cdl"), std::nullopt);
    EXPECT_EQ(DefinitionFileOf("kcf"), std::nullopt);
}

} // namespace
