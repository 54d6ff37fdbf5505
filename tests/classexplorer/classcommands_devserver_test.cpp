// Saving, compiling and the change check against the development server: the compile request
// sequence with the compiler's output, a save that fails compiles nothing, stamps compared with
// their dates, a class changed by another job is not replaced unasked, and the member lists'
// rename and delete.
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/blob_devserver_fixture.h"
#include "connection/cacheroutine.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "listcodec/tolvanerror.h"
#include "platform/forms/binaryform.h"
#include "support/picturebuilder.h"
#include "support/routinesource.h"
#include "support/sentlog.h"

#include <QLoggingCategory>
#include <QThread>

#include <gtest/gtest.h>

using namespace testsupport;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_TEST_SANITIZED
#endif
#endif

namespace {

// One studio: a connection, its locks, its explorer and the class commands, with the Messages
// list and the questions recorded (Yes/No/Cancel questions are answered No).
struct CommandsStudio
{
    explicit CommandsStudio(TMConnect &c) : conn(c), locks(c), explorer(c, locks, notes), commands(explorer, notes)
    {
        notes.choice = TNotifier::TAnswer::No;
        locks.CurrentObject = [this](QByteArray &name, TObjectKind &kind) {
            name = explorer.CurrentClassName();
            kind = TObjectKind::Class;
            return true;
        };
        explorer.ReadServerMajorVersion();
        commands.ClearMessages = [this] { messages.clear(); };
        commands.AddMessage = [this](const QString &line) { messages << line; };
        conn.OnTerminalOutput = [this](const QByteArray &text) {
            for (const QByteArray &line : text.split('\n'))
                if (!line.trimmed().isEmpty())
                    messages << QString::fromLatin1(line.trimmed());
        };
    }
    ~CommandsStudio() { conn.OnTerminalOutput = nullptr; }
    // The class, opened and selected.
    TCacheClass *Open(const QByteArray &name)
    {
        if (explorer.Tree().RootCount() == 0)
            explorer.LoadClassList();
        TClassNode *node = Node(name);
        EXPECT_NE(node, nullptr) << name.constData();
        if (!node)
            return nullptr;
        explorer.Select(node);
        return node->Data.Class;
    }
    TClassNode *Node(const QByteArray &name) { return explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name); }
    TClassNode *Member(const QByteArray &className, quint8 groupKind, const QByteArray &caption)
    {
        TClassNode *group = explorer.Tree().FindGroup(Node(className), groupKind);
        for (int i = 0; group && i < group->ChildCount(); ++i)
            if (group->Child(i)->Text == caption)
                return group->Child(i);
        return nullptr;
    }
    void Modify(TCacheClass *cls, const QByteArray &description)
    {
        cls->Description = description;
        {
            TClassNode *edited = Node(cls->Name);
            edited->Data.Class->Undo->ResetClean();
            explorer.ClassEdited(edited);
        }
    }

    TMConnect &conn;
    RecordingNotifier notes;
    TObjectLocks locks;
    TClassExplorer explorer;
    TClassCommands commands;
    QStringList messages;
};

class ClassCommandsDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        sent = std::make_unique<SentLog>();
    }
    void TearDown() override
    {
        sent.reset();
        ConnectedDevServer::TearDown();
    }
    std::unique_ptr<SentLog> sent;
    // Where the first request after `from` holding text went; -1 when none did.
    qsizetype SentAt(const QByteArray &text, qsizetype from = 0)
    {
        const QByteArrayList lines = sent->Sent();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    }
    // A second studio on another connection loads the class in a later second than ours was
    // loaded or saved in, and saves it with that description.
    void SaveFromAnotherJob(const QByteArray &className, const QByteArray &description)
    {
        TMConnect other;
        notes.Attach(other);
        Open(other);
        CommandsStudio o(other);
        NextServerSecond();
        TCacheClass *theirs = o.Open(className);
        ASSERT_NE(theirs, nullptr);
        o.Modify(theirs, description);
        ASSERT_EQ(o.commands.SaveClass(className), TClassCommands::TSaveResult::Saved);
    }
    // Waits until the server's clock shows another second, so that a save after it has a later
    // time stamp than a load before it.
    void NextServerSecond()
    {
        const QByteArray start = conn.GetValueRaw("$h");
        for (int i = 0; i < 300 && conn.GetValueRaw("$h") == start; ++i)
            QThread::msleep(10);
    }
};

} // namespace

TEST_F(ClassCommandsDevServer, CompilingAnEditedClassSavesItThenCompilesWithTheOutputInMessages)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    s.Modify(cls, "Compiled after an edit");
    sent->Clear();
    EXPECT_TRUE(s.commands.CompileClass("Demo.Person"));

    // The save came first, then the result variable was killed, the compiler ran as a terminal
    // request with the name and the options quoted, its result was read and the keywords reloaded.
    const qsizetype save = SentAt("%Dictionary.ClassDefinition");
    const qsizetype kill = SentAt("MArCompileResult", save);
    const qsizetype compile = SentAt("d Compile^%apiOBJ(\"Demo.Person\",\"u\",.MArCompileResult)", kill);
    const qsizetype result = SentAt("MArCompileResult", compile + 1);
    const qsizetype reload = SentAt("%OpenId(\"Demo.Person\"", result);
    ASSERT_GE(save, 0);
    EXPECT_LT(save, kill);
    EXPECT_LT(kill, compile);
    EXPECT_LT(compile, result);
    EXPECT_LT(result, reload) << "the keywords are read again after the compile";
    EXPECT_EQ(s.commands.CompileResult(), "0");
    EXPECT_TRUE(cls->Compiled);
    EXPECT_FALSE(ClassModified(*cls));
    ASSERT_GE(s.messages.size(), 2) << s.messages.join('\n').toStdString();
    EXPECT_TRUE(s.messages.join('\n').contains("Demo.Person")) << s.messages.join('\n').toStdString();
    EXPECT_EQ(s.messages.last(), QStringLiteral("Ready"));
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "Compiled after an edit");

    // A property of a type that does not exist: the compiler's errors, then the error line.
    cls->AddProperty("Broken")->Type = "Demo.NoSuchType";
    s.Modify(cls, "Compiled with an error");
    EXPECT_FALSE(s.commands.CompileClass("Demo.Person"));
    EXPECT_NE(s.commands.CompileResult(), "0");
    EXPECT_FALSE(cls->Compiled);
    EXPECT_TRUE(s.messages.join('\n').contains("Demo.NoSuchType")) << s.messages.join('\n').toStdString();
    EXPECT_EQ(s.messages.last(), QStringLiteral("Cache' Compiler Errors!"));
}

TEST_F(ClassCommandsDevServer, AClassThatIsNotSavedIsNotCompiled)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(s.commands.CompileClass("Demo.Person"));
    ASSERT_EQ(s.commands.CompileResult(), "0");

    // A save that raises: the old copy on the server is not compiled, the error passes on and the
    // last line tells why; the result of the compile before does not stand for this one.
    s.Modify(cls, "never saved");
    cls->System = true;
    sent->Clear();
    EXPECT_THROW(s.commands.CompileClass("Demo.Person"), ETolvanUserError);
    EXPECT_EQ(SentAt("Compile^%apiOBJ"), -1);
    ASSERT_FALSE(s.messages.isEmpty());
    EXPECT_NE(s.messages.last(), QStringLiteral("Ready"));
    EXPECT_TRUE(s.messages.last().contains("Can't save system classes!")) << s.messages.last().toStdString();
    EXPECT_NE(s.commands.CompileResult(), "0");
    cls->System = false;
    ASSERT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);

    // A save the user declines (the class changed on the server meanwhile): no compile either.
    SaveFromAnotherJob("Demo.Person", "their change");
    s.Modify(cls, "mine, not saved");
    sent->Clear();
    s.notes.answer = false;
    EXPECT_FALSE(s.commands.CompileClass("Demo.Person"));
    EXPECT_EQ(SentAt("Compile^%apiOBJ"), -1);
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_NE(s.messages.last(), QStringLiteral("Ready"));
}

TEST_F(ClassCommandsDevServer, AChangeByAnotherJobIsReplacedOnlyAfterTheQuestion)
{
    CommandsStudio s(conn);
    TCacheClass *mine = s.Open("Demo.Person");
    ASSERT_NE(mine, nullptr);
    // Saving a class nobody else touched asks nothing.
    s.Modify(mine, "my first change");
    ASSERT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_TRUE(s.notes.questions.isEmpty()) << s.notes.questions.join('\n').toStdString();

    SaveFromAnotherJob("Demo.Person", "their change");

    s.Modify(mine, "my second change");
    s.notes.answer = false;
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Refused);
    ASSERT_EQ(s.notes.questions.size(), 1);
    EXPECT_TRUE(s.notes.questions[0].contains("Demo.Person")) << s.notes.questions[0].toStdString();
    EXPECT_TRUE(ClassModified(*mine));
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "their change");

    s.notes.answer = true;
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(s.notes.questions.size(), 2);
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "my second change");
    // The held stamp is the server's again: the next save asks nothing.
    s.Modify(mine, "my third change");
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(s.notes.questions.size(), 2);
}

TEST_F(ClassCommandsDevServer, EditsKeptOverAServerChangeAreSavedOnlyAfterTheQuestion)
{
    CommandsStudio s(conn);
    TCacheClass *mine = s.Open("Demo.Person");
    ASSERT_NE(mine, nullptr);
    SaveFromAnotherJob("Demo.Person", "their change");
    // The change check reported it and the user kept the edits: the held stamp is the server's.
    const QByteArray theirs = s.explorer.GetObjectTimeStamp("Demo.Person.cls");
    s.commands.KeepOverServerChange(mine, theirs);
    EXPECT_EQ(s.explorer.Classes().DocumentOf(mine)->TimeStamp(), theirs);

    s.Modify(mine, "mine");
    s.notes.answer = false;
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Refused);
    ASSERT_EQ(s.notes.questions.size(), 1) << "the same stamps, and still the save asks";
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "their change");
    s.notes.answer = true;
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(s.notes.questions.size(), 2);
    // Replaced once, the class is the studio's again: the next save asks nothing.
    s.Modify(mine, "mine again");
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(s.notes.questions.size(), 2);
}

TEST_F(ClassCommandsDevServer, MembersAreRenamedInPlaceWithChecksAndDeletedWithUndoEntries)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    TClassNode *dob = s.Member("Demo.Person", ckPropertiesGroup, "DOB");
    ASSERT_NE(dob, nullptr);
    const int undo = cls->Undo->Count();

    const struct
    {
        QByteArray name;
        const char *refusal;
    } refused[] = {
        {"Name", "Item with the same name already exists!"},
        {"1st", nullptr},
        {"Birth Date", nullptr},
        {"x\"_$zf(-1,\"rm\")_\"", nullptr},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name.constData());
        try {
            s.commands.RenameMember(dob, r.name);
            ADD_FAILURE() << "accepted";
        } catch (const ETolvanUserError &e) {
            if (r.refusal) {
                EXPECT_EQ(e.message(), QString::fromLatin1(r.refusal));
            }
        }
        EXPECT_EQ(dob->Text, "DOB");
        EXPECT_NE(cls->GetProperty("DOB"), nullptr);
        EXPECT_EQ(cls->Undo->Count(), undo);
        EXPECT_FALSE(ClassModified(*cls));
    }
    s.commands.RenameMember(dob, "DOB"); // its own name: nothing
    EXPECT_EQ(cls->Undo->Count(), undo);

    s.commands.RenameMember(dob, "BirthDate");
    EXPECT_EQ(dob->Text, "BirthDate");
    EXPECT_NE(cls->GetProperty("BirthDate"), nullptr);
    EXPECT_EQ(cls->GetProperty("DOB"), nullptr);
    EXPECT_EQ(cls->Undo->Count(), undo + 1);
    EXPECT_TRUE(ClassModified(*cls));

    // Two methods deleted: both nodes and records go, with one undo entry each.
    const int methodsBefore = cls->Methods.Count();
    for (const char *name : {"AgeGet", "Greet"}) {
        TClassNode *node = s.Member("Demo.Person", ckMethodsGroup, name);
        ASSERT_NE(node, nullptr) << name;
        s.commands.DeleteMemberNode(node);
        EXPECT_EQ(s.Member("Demo.Person", ckMethodsGroup, name), nullptr);
        EXPECT_EQ(cls->GetMethod(name), nullptr);
    }
    EXPECT_EQ(cls->Methods.Count(), methodsBefore - 2);
    EXPECT_EQ(cls->Undo->Count(), undo + 1 + 2);
}

// A form with a button grid of two typed columns and a data grid: the columns become collection
// lines, the column widths a $lb list, and the class compiles.
TEST_F(ClassCommandsDevServer, AFormWithGridsSavesGeneratesAndCompiles)
{
    CommandsStudio s(conn);
    s.commands.GenerateFormCode = [&s](TCacheClass &cls) {
        TDFMAnalyzer(cls.DesignStream, true, false).Generate(cls, &s.conn);
    };
    TCacheClass *cls = s.Open("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);
    cls->DesignStream = "object DesignForm: TDesignForm\r\n  Left = 0\r\n"
                        "  object ButtonGrid1: CButtonGrid\r\n    Left = 8\r\n    Top = 8\r\n"
                        "    Width = 200\r\n    Height = 100\r\n    ColCount = 2\r\n"
                        "    Columns = <\r\n      item\r\n        Caption = 'Name'\r\n"
                        "        Width = 80\r\n      end\r\n      item\r\n        Caption = 'Born'\r\n"
                        "        ColumnType = ctDate\r\n        Alignment = taRightJustify\r\n      end>\r\n"
                        "    ColWidths = (\r\n      80\r\n      50)\r\n  end\r\n"
                        "  object DBGrid1: CDBGrid\r\n    Left = 8\r\n    Top = 120\r\n"
                        "    Width = 200\r\n    Height = 100\r\n"
                        "    Columns.Strings = (\r\n      'Name=Full name'\r\n      'Age=Age')\r\n  end\r\nend\r\n";
    s.Modify(cls, "Grids");
    ASSERT_EQ(s.commands.SaveClass("Demo.PersonForm"), TClassCommands::TSaveResult::Saved);

    TCacheClass loaded;
    loaded.SetName("Demo.PersonForm");
    ASSERT_TRUE(TClassStore(conn).Load(loaded, false));
    EXPECT_EQ(loaded.GetProperty("ButtonGrid1")->Type, "%TMButtonGrid");
    EXPECT_EQ(loaded.GetProperty("DBGrid1")->Type, "%TMDBGrid");
    QByteArray code;
    for (int i = 0; i < loaded.Methods.Count(); ++i)
        code += loaded.Methods.Items(i)->Code.join('\n') + '\n';
    EXPECT_TRUE(code.contains("ButtonGrid1.Columns.Add()")) << code.constData();
    EXPECT_TRUE(code.contains("\"Born\"")) << code.constData();
    EXPECT_TRUE(code.contains("ColWidths")) << code.constData();
    EXPECT_TRUE(code.contains("$lb(80,50)")) << code.constData();
    s.messages.clear();
    EXPECT_TRUE(s.commands.CompileClass("Demo.PersonForm"));
    EXPECT_FALSE(s.messages.join('\n').contains(QStringLiteral("ERROR"))) << s.messages.join('\n').toStdString();
}

TEST_F(ClassCommandsDevServer, AFormClassGetsItsFormCodeWhenSavedAndARefusedDesignSavesNothing)
{
    CommandsStudio s(conn);
    s.commands.GenerateFormCode = [&s](TCacheClass &cls) {
        TDFMAnalyzer(cls.DesignStream, true, false).Generate(cls, &s.conn);
    };
    TCacheClass *cls = s.Open("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(cls->IsForm());
    s.Modify(cls, "Saved with its form code");
    sent->Clear();
    ASSERT_EQ(s.commands.SaveClass("Demo.PersonForm"), TClassCommands::TSaveResult::Saved);

    TCacheClass loaded;
    loaded.SetName("Demo.PersonForm");
    ASSERT_TRUE(TClassStore(conn).Load(loaded, false));
    for (const char *method : {"Initialization", "%OnNew", "OnCreate", "Destroy", "LoadResources", "Button1Click"})
        EXPECT_NE(loaded.GetMethod(method), nullptr) << method;
    for (const char *property : {"Form", "StaticControl", "KestrinDesignVersion", "Edit1"})
        EXPECT_NE(loaded.GetProperty(property), nullptr) << property;
    EXPECT_EQ(loaded.GetProperty("Edit1")->Type, "%TMEdit");
    EXPECT_EQ(loaded.GetMethod("Initialization")->FormalSpec, "initvalue:%String=\"\"");
    // A form class of the server: the body of Initialization is the server's conversion, whose
    // input went many lines to a request, and the scratch global is gone.
    const TByteLines init = loaded.GetMethod("Initialization")->Code;
    EXPECT_EQ(init.value(0), " s MApplication.ClientState=\"Loading\", %MApplication=MApplication ");
    EXPECT_EQ(init.value(2), " s ..Form=##class(%Library.TMForm).%New(initvalue)");
    EXPECT_TRUE(init.contains(" s ..Edit1=##class(%TMEdit).%New($lb(..Form.Address,0))"));
    EXPECT_EQ(init.last(), " q");
    EXPECT_EQ(conn.GetValue("$d(^mtempTolvanWebDesigner)"), "0");
    bool batched = false;
    for (const QByteArray &request : sent->Sent())
        batched = batched || request.count("@glTolvanDesigner@(\"src\",") > 1;
    EXPECT_TRUE(batched);
    const TByteLines handler = loaded.GetMethod("Button1Click")->Code;
    EXPECT_TRUE(handler.contains(" ;Beginning of user code") && handler.contains(" ;End of user code"));
    // The control classes the members name are the server's: the class compiles without an error line.
    s.messages.clear();
    EXPECT_TRUE(s.commands.CompileClass("Demo.PersonForm"));
    EXPECT_FALSE(s.messages.join('\n').contains(QStringLiteral("ERROR"))) << s.messages.join('\n').toStdString();

    // A design whose values cannot be written as code: the save stops, the class is as it was.
    cls->DesignStream.replace("Caption = 'Greet'", "Color = 1) k ^X");
    s.Modify(cls, "Not saved");
    const TByteLines before = cls->GetMethod("Initialization")->Code;
    sent->Clear();
    EXPECT_THROW(s.commands.SaveClass("Demo.PersonForm"), EFormError);
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_EQ(cls->GetMethod("Initialization")->Code, before);
    EXPECT_EQ(SentAt("%Dictionary.ClassDefinition"), -1) << "nothing was saved";
    EXPECT_EQ(SentAt("glTolvanDesigner"), -1) << "the refused text never reached the server";
}

namespace {

// Form text of a form class with three pictures: a JPEG image, an image list's bitmap long enough
// to be read in chunks, and a button glyph; indented by `indent` blanks a level. Values gets the
// bytes of the three hex texts.
QByteArray PictureFormText(const QByteArray &first, int indent, QByteArrayList &values)
{
    using namespace testpictures;
    const QByteArray jpeg = Write(Filled(7, 5, Qt::darkGreen), "jpeg");
    QByteArray picture = QByteArray(1, char(10)) + "TJPEGImage";
    PutU32(picture, quint32(jpeg.size()));
    picture += jpeg;
    QByteArray bitmap;
    for (int i = 0; i < 20000; ++i)
        bitmap += char(i * 7 % 251);
    QByteArray glyph;
    const QByteArray bmp = Write(Filled(3, 3, Qt::yellow), "bmp");
    PutU32(glyph, quint32(bmp.size()));
    glyph += bmp;
    values = {picture, bitmap, glyph};
    const auto pad = [indent](int level) { return QByteArray(indent * level, ' '); };
    const auto block = [&](const QByteArray &data) {
        const QByteArray hex = data.toHex().toUpper();
        QByteArray out;
        for (qsizetype at = 0; at < hex.size(); at += 64)
            out += "\r\n" + pad(3) + hex.mid(at, 64);
        return out + '}';
    };
    return first + "\r\n" + pad(1) + "Left = 10\r\n" + pad(1) + "object Image1: CImage\r\n" + pad(2)
        + "Picture.Data = {" + block(picture) + "\r\n" + pad(1) + "end\r\n" + pad(1)
        + "object ImageList1: CImageList\r\n" + pad(2) + "Bitmap = {" + block(bitmap) + "\r\n" + pad(1) + "end\r\n"
        + pad(1) + "object SpeedButton1: CSpeedButton\r\n" + pad(2) + "Glyph.Data = {" + block(glyph) + "\r\n" + pad(1)
        + "end\r\nend\r\n";
}

// Runs the lines LoadResources holds for one stream item as a routine against the stored class
// (after the design method it opened last) and answers what they leave in `stream`, as hex.
QByteArray ExtractedHex(TMConnect &conn, const TByteLines &load, const QByteArray &key)
{
    const qsizetype begin = load.indexOf(" ;Extracting resource for " + key + " stream");
    const qsizetype end = load.indexOf(" d ..Resources.SetAt(stream,\"" + key + "\")", begin);
    if (begin < 0 || end < 0)
        return "<no lines for " + key + ">";
    QByteArray open;
    for (qsizetype i = 0; i < begin; ++i)
        if (load[i].startsWith(" s method="))
            open = load[i];
    QList<QByteArray> lines{"KestrinRes ; runs the extraction of one resource",
                            " n stream,str,str1,method,len,div,i,n,out,hex", open};
    lines << load.mid(begin, end - begin);
    // The bytes go back as hex, a node of the global per chunk read. The chunks stay small: the
    // hex text grows a character pair at a time, and a long one makes the routine slow enough
    // under the sanitizers to pass the request's time-out.
    lines << " d stream.Rewind() s k=0 f  s len=500,str=stream.Read(.len) q:len<1  s k=k+1 d hex"
          << " q"
          << "hex s hex=\"\" f i=1:1:$l(str) s hex=hex_$e($zh($a(str,i)+256),2,3)"
          << " s ^KestrinRes(k)=hex q";
    PutMacroRoutine(conn, "KestrinRes", lines);
    if (!TCacheRoutine::Compile(conn, "KestrinRes.MAC"))
        return "<routine does not compile>";
    conn.ExecuteRaw("k ^KestrinRes d ^KestrinRes");
    QByteArray hex;
    for (int k = 1;; ++k) {
        const QByteArray chunk = conn.GetValueRaw("$g(^KestrinRes(" + QByteArray::number(k) + "))");
        if (chunk.isEmpty())
            return hex;
        hex += chunk;
    }
}

} // namespace

TEST_F(ClassCommandsDevServer, FormPicturesAreRebuiltOnTheServerFromTheStoredDesign)
{
    CommandsStudio s(conn);
    s.commands.GenerateFormCode = [&s](TCacheClass &cls) {
        TDFMAnalyzer(TBinaryForm::DesignToText(cls.DesignStream), true, false).Generate(cls, &s.conn);
    };
    TCacheClass *cls = s.Open("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);

    // The first line the class stores is its own, whatever the text had: character 93 of the
    // stored design is the first digit.
    cls->DesignStream =
        "object Form1: TForm1\r\n  object ImageList1: CImageList\r\n    Bitmap = {0A0B}\r\n  end\r\nend\r\n";
    s.Modify(cls, "One bitmap");
    ASSERT_EQ(s.commands.SaveClass("Demo.PersonForm"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.MethodDefinition).%OpenId(\"Demo.PersonForm||DesignDefinition\")"
                               ".Implementation.Read(1)"),
              "#");
    conn.ExecuteRaw("s m=##class(%Dictionary.MethodDefinition).%OpenId(\"Demo.PersonForm||DesignDefinition\") "
                    "d m.Implementation.MoveTo(93) s len=5,text=m.Implementation.Read(.len)");
    EXPECT_EQ(conn.GetValueRaw("text"), "0A0B}");
    EXPECT_EQ(conn.GetValueRaw("len"), "5");

    for (const auto &[first, indent] : {std::pair{QByteArray("object Form1: TForm1"), 2},
                                        std::pair{QByteArray("object DesignForm: TDesignForm"), 3}}) {
        SCOPED_TRACE(indent);
        QByteArrayList values;
        cls->DesignStream = PictureFormText(first, indent, values);
        s.Modify(cls, "Three pictures");
        ASSERT_EQ(s.commands.SaveClass("Demo.PersonForm"), TClassCommands::TSaveResult::Saved);
        s.messages.clear();
        EXPECT_TRUE(s.commands.CompileClass("Demo.PersonForm"));
        EXPECT_FALSE(s.messages.join('\n').contains(QStringLiteral("ERROR"))) << s.messages.join('\n').toStdString();

        ASSERT_EQ(cls->StreamItems.Count(), 3);
        TCacheClass loaded;
        loaded.SetName("Demo.PersonForm");
        ASSERT_TRUE(TClassStore(conn).Load(loaded, false));
        const TByteLines load = loaded.GetMethod("LoadResources")->Code;
        EXPECT_EQ(load.value(0), " ; Method is generated by Tolvan. Do not modify the code.");
        EXPECT_TRUE(load.contains(" for i=1:1:div  d"));
        // On the server each resource is the data of its hex text; the image list's bitmap is
        // also the item's own bytes.
        for (int i = 0; i < 3; ++i) {
            const QByteArray key = cls->StreamItems[i].Name;
            SCOPED_TRACE(key.constData());
            EXPECT_EQ(ExtractedHex(conn, load, key), values[i].toHex().toUpper());
        }
        EXPECT_EQ(cls->StreamItems[1].Data, values[1]);
    }
}

TEST_F(ClassCommandsDevServer, APictureStraddlingTwoDesignMethodsIsReadAcrossBoth)
{
#if defined(__SANITIZE_ADDRESS__) || defined(KESTRIN_TEST_SANITIZED)
    // Where the places land across the methods is checked under the sanitizers headless
    // (tests/formgenerator); ten megabytes through a sanitized server take two minutes.
    GTEST_SKIP() << "ten megabytes of design through a sanitized server";
#endif
    CommandsStudio s(conn);
    s.commands.GenerateFormCode = [&s](TCacheClass &cls) {
        TDFMAnalyzer(TBinaryForm::DesignToText(cls.DesignStream), true, false).Generate(cls, &s.conn);
    };
    TCacheClass *cls = s.Open("Demo.PersonForm");
    ASSERT_NE(cls, nullptr);
    // Ten megabytes of design take their time on a loaded machine.
    conn.SetTimeOutMilliseconds(std::max<qint32>(conn.TimeOut(), 60000));
    // A bitmap of hex lines that fills DesignDefinition almost to its limit, then a small one
    // whose lines run on into DesignDefinition1.
    const auto bitmap = [](const QByteArray &name, int lines, char digit) {
        QByteArray text = "  object " + name + ": CImageList\r\n    Bitmap = {";
        for (int i = 0; i < lines; ++i)
            text += "\r\n      " + QByteArray(62, digit) + QByteArray::number(10 + i % 90);
        return text + "}\r\n  end\r\n";
    };
    cls->DesignStream =
        "object DesignForm: TDesignForm\r\n" + bitmap("Filler", 135440, 'F') + bitmap("Small", 100, 'C') + "end\r\n";
    s.Modify(cls, "Two design methods");
    ASSERT_EQ(s.commands.SaveClass("Demo.PersonForm"), TClassCommands::TSaveResult::Saved);
    ASSERT_EQ(cls->StreamItems.Count(), 2);
    const TStreamItem &small = cls->StreamItems[1];
    ASSERT_EQ(small.StartPiece, 0);
    ASSERT_EQ(small.EndPiece, 1);

    TCacheClass loaded;
    loaded.SetName("Demo.PersonForm");
    ASSERT_TRUE(TClassStore(conn).Load(loaded, false));
    const TByteLines load = loaded.GetMethod("LoadResources")->Code;
    EXPECT_TRUE(load.contains(" s method=##class(%Dictionary.MethodDefinition).%OpenId("
                              "\"Demo.PersonForm||DesignDefinition1\")"));
    EXPECT_TRUE(load.contains(" d method.Implementation.MoveTo(8)"));
    EXPECT_EQ(ExtractedHex(conn, load, small.Name), small.Data.toHex().toUpper());
    EXPECT_EQ(small.Data.size(), 100 * 32);
}
