// Class operations end to end against the development server: copy, rename and delete of
// classes, templates, and the member clipboard with undo.
#include "connection/helpers.h"
#include "editors/classops/classoperations.h"
#include "editors/classops/classtemplates.h"

#include "classops/classops_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"
#include "classmodel/classstore.h"
#include "workspace/classdocument.h"
#include "workspace/classedits.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Questions reach a test in two ways. AskDelete takes its answers one by one from deleteAnswers;
// the others come through the connection's notifier and are answered with yes. Both kinds are
// appended to questions, so a count there covers both. The tests compare what the studio holds
// (FindLoadedClass, Root, Member) with what the dictionary holds (OnServer, ServerCDL), since the
// two may differ until a class is saved.
class ClassOpsDevServer : public ClassExplorerDevServer
{
protected:
    void SetUp() override
    {
        ClassExplorerDevServer::SetUp();
        AnswerThroughTheLists();
        ops = std::make_unique<TClassOperations>(*explorer);
        // With no answer left the question gets Cancel, so a test that queues too few answers
        // deletes too little, not too much.
        ops->AskDelete = [this](const QString &q) {
            questions.append(q);
            return deleteAnswers.isEmpty() ? TClassOperations::TDeleteAnswer::Cancel : deleteAnswers.takeFirst();
        };
    }
    void TearDown() override
    {
        // The operations were built on a reference to the explorer, so they go before the base
        // class resets it.
        ops.reset();
        ClassExplorerDevServer::TearDown();
    }

    // $d gives 0 for a node with neither a value nor descendants and 1, 10 or 11 otherwise, so a
    // class counts as present even if only nodes below its name are left.
    bool OnServer(const QByteArray &name) { return conn.GetValueRaw("$d(^oddDEF(\"" + name + "\"))") != "0"; }
    TClassNode *Member(const QByteArray &cls, quint8 kind, const QByteArray &name)
    {
        TClassNode *root = Root(cls);
        return root ? explorer->Tree().FindClassTreeNode(kind, cls, root, name) : nullptr;
    }
    // The class as the server's dictionary holds it, written as CDL.
    QByteArray ServerCDL(const QByteArray &name)
    {
        // Loaded into an object of its own, apart from the explorer's, so changes not yet saved do
        // not show. The load is checked with EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        TCacheClass cls;
        cls.SetName(name);
        EXPECT_TRUE(TClassStore(conn).Load(cls, false));
        TFixedCDLVersions versions({5, 0}, 5);
        TCDLLines lines;
        TCDLWriter(versions).SaveToCDL(cls, lines);
        return TCDLWriter::LinesToText(lines);
    }
    // The CDL of a class as a copy named To would show it: only the class line names the class.
    static QByteArray Renamed(const QByteArray &cdl, const QByteArray &from, const QByteArray &to)
    {
        // The search text takes in the word class and the line end, so a mention of the name
        // elsewhere, such as in a property's type, stays as it is, and a longer name that begins
        // with it does not match. The copy is needed because replace changes the array it is
        // called on.
        return QByteArray(cdl).replace("class " + from + "\r\n", "class " + to + "\r\n");
    }
    // Selecting makes the class the current one. UndoClass is called without a class, so the tests
    // first open the class they want undone.
    TClassNode *Open(const QByteArray &name)
    {
        TClassNode *root = Root(name);
        EXPECT_NE(root, nullptr) << name.constData();
        explorer->Select(root);
        return root;
    }

    std::unique_ptr<TClassOperations> ops;
    QList<TClassOperations::TDeleteAnswer> deleteAnswers;
};

TEST_F(ClassOpsDevServer, CopyRenameAndDeleteReachTheDictionary)
{
    const QByteArray person = ServerCDL("Demo.Person");

    // The last argument chooses: false copies and puts the copy on the server at once, true
    // renames.
    ops->CopyOrRenameClass(Root("Demo.Person"), "Demo.Person2", false);
    ASSERT_TRUE(OnServer("Demo.Person2")) << messages.join('\n').toStdString();
    EXPECT_EQ(ServerCDL("Demo.Person2"), Renamed(person, "Demo.Person", "Demo.Person2"));
    ASSERT_NE(explorer->Selected(), nullptr);
    EXPECT_EQ(explorer->Selected()->Text, "Demo.Person2");
    EXPECT_TRUE(questions.isEmpty());

    // A rename lives in the studio until the save, which deletes the former name.
    ops->CopyOrRenameClass(Root("Demo.Person2"), "Demo.Person3", true);
    TCacheClass *renamed = explorer->FindLoadedClass("Demo.Person3");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(explorer->FindLoadedClass("Demo.Person2"), nullptr);
    EXPECT_NE(Root("Demo.Person3"), nullptr);
    EXPECT_EQ(Root("Demo.Person2"), nullptr);
    EXPECT_TRUE(ClassModified(*renamed));
    EXPECT_TRUE(OnServer("Demo.Person2"));
    ASSERT_TRUE(explorer->SaveOneClass(*renamed));
    EXPECT_FALSE(OnServer("Demo.Person2"));
    EXPECT_EQ(ServerCDL("Demo.Person3"), Renamed(person, "Demo.Person", "Demo.Person3"));

    ops->CopyOrRenameClass(Root("Demo.Person"), "Demo.Person4", false);
    ops->CopyOrRenameClass(Root("Demo.Person"), "Demo.Person5", false);
    ASSERT_TRUE(OnServer("Demo.Person4") && OnServer("Demo.Person5"));

    // Yes, No, Cancel: the first goes, the second stays, the third is not reached.
    questions.clear();
    deleteAnswers = {TClassOperations::TDeleteAnswer::Yes, TClassOperations::TDeleteAnswer::No,
                     TClassOperations::TDeleteAnswer::Cancel};
    // The result counts the classes deleted, not the questions asked: Yes deletes Demo.Person3, No
    // skips Demo.Person4, and Cancel answers the question for Demo.Person5, which makes three
    // questions and a result of 1.
    EXPECT_EQ(ops->DeleteClasses({"Demo.Person3.cls", "Demo.Person4.cls", "Demo.Person5.cls"}), 1);
    EXPECT_EQ(questions.size(), 3);
    EXPECT_FALSE(OnServer("Demo.Person3"));
    EXPECT_TRUE(OnServer("Demo.Person4") && OnServer("Demo.Person5"));
    EXPECT_EQ(explorer->FindLoadedClass("Demo.Person3"), nullptr);

    // Yes to All on the first asks nothing more.
    questions.clear();
    deleteAnswers = {TClassOperations::TDeleteAnswer::YesToAll};
    EXPECT_EQ(ops->DeleteClasses({"Demo.Person4.cls", "Demo.Person5.cls"}), 2);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(OnServer("Demo.Person4") || OnServer("Demo.Person5"));
    EXPECT_EQ(Root("Demo.Person5"), nullptr);
    EXPECT_TRUE(OnServer("Demo.Person"));
}

TEST_F(ClassOpsDevServer, ExistingTargetIsTouchedOnlyWhenTheSourceIsThereAndTheUserAgrees)
{
    const QByteArray company = ServerCDL("Demo.Company");

    // No source: the target is neither asked about nor touched.
    QString error;
    // CopyClassAs gives its reason back in error, while CopyOrRenameClass, used below, tells the
    // user through messages.
    EXPECT_FALSE(ops->CopyClassAs("Demo.NoSuchClass", "Demo.Company", false, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ServerCDL("Demo.Company"), company);

    // Declined: failure is reported and the target stays.
    yes = false;
    ops->CopyOrRenameClass(Root("Demo.Person"), "Demo.Company", false);
    EXPECT_EQ(questions.size(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("not replaced")));
    EXPECT_EQ(ServerCDL("Demo.Company"), company);
    EXPECT_NE(explorer->FindLoadedClass("Demo.Company"), nullptr);

    // Agreed: the target is replaced by the copy.
    yes = true;
    error.clear();
    EXPECT_TRUE(ops->CopyClassAs("Demo.Person", "Demo.Company", false, error)) << error.toStdString();
    EXPECT_EQ(ServerCDL("Demo.Company"), Renamed(ServerCDL("Demo.Person"), "Demo.Person", "Demo.Company"));
}

TEST_F(ClassOpsDevServer, TypedNamesOutsideTheGrammarAreRefusedBeforeAnythingIsSent)
{
    const int classes = explorer->Classes().Count();
    // Each name breaks the grammar in another way: a blank, a quote, an empty part between two
    // dots, a leading digit. The second would end the string it is put in and go on with a command
    // that kills ^oddDEF; Demo.Address still being on the server at the end shows that it did not
    // run.
    for (const QByteArray &typed : {QByteArray("Demo.Bad Name"), QByteArray("Demo.X\")) k ^oddDEF //"),
                                    QByteArray("Demo..Twice"), QByteArray("1Demo.Digit")}) {
        messages.clear();
        ops->CopyOrRenameClass(Root("Demo.Person"), typed, false);
        ops->CopyOrRenameClass(Root("Demo.Person"), typed, true);
        EXPECT_EQ(messages.size(), 2) << typed.constData();
        EXPECT_FALSE(ops->NewClassFromTemplate(typed, "Demo.Person")) << typed.constData();
    }
    EXPECT_EQ(explorer->Classes().Count(), classes);
    EXPECT_NE(explorer->FindLoadedClass("Demo.Person"), nullptr);
    EXPECT_TRUE(OnServer("Demo.Address"));
}

TEST_F(ClassOpsDevServer, WithoutTheSupportClassDeleteAndReplaceSayWhatTheyCouldNotDo)
{
    ops->CopyOrRenameClass(Root("Demo.Person"), "Demo.Person2", false);
    ASSERT_TRUE(OnServer("Demo.Person2"));
    // A server without the support class (protected classes are not deleted through the
    // dictionary's API, so its nodes go).
    conn.ExecuteRaw("k ^oddDEF(\"%Library.TLProject\"),^oddCOM(\"%Library.TLProject\")");

    // With Yes to All the answer cannot be what stops the delete, so the 0 below comes from the
    // absent support class.
    deleteAnswers = {TClassOperations::TDeleteAnswer::YesToAll};
    EXPECT_EQ(ops->DeleteClasses({"Demo.Person2.cls"}), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("%TLProject")));
    EXPECT_TRUE(OnServer("Demo.Person2"));

    // A rename onto a class that exists would leave two classes of one name: refused.
    messages.clear();
    ops->CopyOrRenameClass(Root("Demo.Person2"), "Demo.Person", true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("%TLProject")));
    // FindLoadedClass gives one class and would not show a second of the same name, so the list
    // itself is walked and counted.
    int named = 0;
    for (int i = 0; i < explorer->Classes().Count(); ++i)
        named += explorer->Classes().At(i)->Name == "Demo.Person";
    EXPECT_EQ(named, 1);
    EXPECT_NE(explorer->FindLoadedClass("Demo.Person2"), nullptr);
    EXPECT_TRUE(OnServer("Demo.Person") && OnServer("Demo.Person2"));

    // A copy under a free name needs no support class and reports its real outcome.
    QString error;
    EXPECT_TRUE(ops->CopyClassAs("Demo.Person", "Demo.Person6", false, error)) << error.toStdString();
    EXPECT_TRUE(OnServer("Demo.Person6"));
}

TEST_F(ClassOpsDevServer, TemplatesAreStoredListedUsedAndDeleted)
{
    TClassTemplates templates(conn);
    // The quotes and the blank test how the name is put into a subscript: in the server's language
    // each quote inside a string is doubled, so My "T" is written "My ""T""" there.
    const QByteArray name = "My \"T\"";
    EXPECT_EQ(templates.Store(name, "Demo.Person", "first line\nsecond \"line\""),
              TClassTemplates::TStoreResult::Stored);
    // The comparison is made on the server and yields 1 when it holds. The description went in
    // with a bare line feed between its lines and is kept with CR LF, $c(13,10).
    EXPECT_EQ(conn.GetValueRaw("$g(^%ZTLTemplate(\"My \"\"T\"\"\",\"Description\"))=(\"first line\"_$c(13,10)_\"second "
                               "\"\"line\"\"\")"),
              "1");
    EXPECT_EQ(templates.Store(name, "Demo.Company", "other"), TClassTemplates::TStoreResult::Exists);
    EXPECT_EQ(templates.Store("", "Demo.Company", "other"), TClassTemplates::TStoreResult::EmptyName);
    EXPECT_EQ(templates.ClassName(name), "Demo.Person");
    EXPECT_EQ(templates.Description(name), "first line\r\nsecond \"line\"");
    EXPECT_EQ(conn.GetValueRaw("$g(^%ZTLTemplate(\"My \"\"T\"\"\",\"NameSpace\"))"), conn.NameSpace());

    ASSERT_EQ(templates.Store("%Base", "Demo.Address", ""), TClassTemplates::TStoreResult::Stored);
    // Beside the templates a fresh server has, in the server's order; '%' names only by filter.
    EXPECT_EQ(templates.List(), (QByteArrayList{"Abstract class", name, "Persistent class", "Serial class"}));
    // The filter ignores case and matches anywhere in the name: BASE finds %Base, and "t finds My
    // "T".
    EXPECT_EQ(templates.List(QStringLiteral("BASE")), QByteArrayList{"%Base"});
    EXPECT_EQ(templates.List(QStringLiteral("\"t")), QByteArrayList{name});

    ASSERT_TRUE(ops->NewClassFromTemplate("Demo.FromTemplate", templates.ClassName(name)));
    EXPECT_TRUE(OnServer("Demo.FromTemplate"));
    ASSERT_NE(explorer->Selected(), nullptr);
    EXPECT_EQ(explorer->Selected()->Text, "Demo.FromTemplate");
    EXPECT_EQ(ServerCDL("Demo.FromTemplate"), Renamed(ServerCDL("Demo.Person"), "Demo.Person", "Demo.FromTemplate"));

    templates.Delete(name);
    EXPECT_FALSE(templates.Exists(name));
    EXPECT_EQ(templates.List(QStringLiteral("\"t")), QByteArrayList{});
    EXPECT_EQ(templates.List(QStringLiteral("t")), (QByteArrayList{"Abstract class", "Persistent class"}));
}

// A class made from a template is created when it is first saved, not when its template was, and
// keeps that time through its later saves.
TEST_F(ClassOpsDevServer, ANewClassFromATemplateIsCreatedWhenItIsFirstSaved)
{
    // A fixed value on the source class, so a time copied along with the rest of the class would
    // be recognised.
    conn.ExecuteRaw("s ^oddDEF(\"Demo.Person\",64)=\"60000,100\"");
    ASSERT_TRUE(ops->NewClassFromTemplate("Demo.FromPerson", "Demo.Person"));
    const QByteArray created = conn.GetValueRaw("$g(^oddDEF(\"Demo.FromPerson\",64))");
    EXPECT_FALSE(created.isEmpty());
    EXPECT_NE(created, "60000,100") << "not the template's";
    TCacheClass *cls = explorer->FindLoadedClass("Demo.FromPerson");
    ASSERT_NE(cls, nullptr);
    // NewClassFromTemplate has already saved the class, so the explorer's object must agree with
    // the dictionary before the next save writes the class anew.
    EXPECT_EQ(cls->TimeCreated, created) << "the class holds the time the server gave it";

    // Saved again (each save writes the class anew), it was still created when it was first saved.
    ClassEdits::AddMember(*cls, ckProperty, "Later");
    ASSERT_TRUE(explorer->SaveOneClass(*cls));
    EXPECT_EQ(conn.GetValueRaw("$g(^oddDEF(\"Demo.FromPerson\",64))"), created);
}

// A class made below the form class carries the design version from the start; other classes
// do not.
TEST_F(ClassOpsDevServer, ANewFormClassGetsTheDesignVersion)
{
    const int major = explorer->ServerMajorVersion();
    // The third class also has the form class among its supers, but with Demo.Person beside it,
    // and gets no design version. The short names go through FullClassName with the server's major
    // version, as the expected full names depend on it.
    const struct
    {
        const char *name;
        QByteArray super;
        bool versioned;
    } cases[] = {
        {"Demo.NewForm", FullClassName("%TMFormClass", major), true},
        {"Demo.NewPlain", FullClassName("%RegisteredObject", major), false},
        {"Demo.NewTwoSupers", FullClassName("%TMFormClass", major) + ",Demo.Person", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClassNode *node = ops->NewClass(c.name, c.super);
        ASSERT_NE(node, nullptr);
        const TCacheProperty *version = node->Data.Class->GetProperty(TCacheClass::DesignVersionName);
        ASSERT_EQ(version != nullptr, c.versioned);
        if (version) {
            EXPECT_EQ(version->Type, FullClassName("%String", major));
            EXPECT_EQ(version->InitialExpression, "3");
            EXPECT_EQ(version->Collection, pcNone);
        }
    }
}

TEST_F(ClassOpsDevServer, TheNullSubscriptOfTheTemplateGlobalIsAnError)
{
    // The server takes no empty subscript, so the answer holds the error text where a value would
    // be; LastReplyKind tells the two apart. An empty template name must therefore be refused
    // before it gets into a subscript, as Store does with EmptyName.
    const QByteArray answer = conn.GetValueRaw("$D(^%ZTLTemplate(\"\"))");
    EXPECT_EQ(conn.LastReplyKind(), TReplyKind::rkError);
    EXPECT_TRUE(answer.startsWith("<SUBSCRIPT>")) << answer.constData();
}

TEST_F(ClassOpsDevServer, CutPasteAndUndoRestoreBothClasses)
{
    const QByteArray person = ServerCDL("Demo.Person");
    const QByteArray company = ServerCDL("Demo.Company");
    Open("Demo.Company");
    Open("Demo.Person");

    TClassNode *dob = Member("Demo.Person", ckProperty, "DOB");
    ASSERT_NE(dob, nullptr);
    // A cut is MemberText followed by DeleteMember. The text has to be taken first, as the delete
    // removes the member from the class and its node from the tree.
    const QByteArray text = ops->MemberText(dob);
    const QList<QByteArray> lines = text.split('\n');
    // An empty line, the header, the braces, one TAB before each statement, CR LF after each line.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(text.endsWith("}\r\n"));
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
    EXPECT_EQ(lines[0], "\r");
    EXPECT_TRUE(lines[1].startsWith("attribute DOB")) << lines[1].constData();
    EXPECT_EQ(lines[2], "{\r");
    // The split leaves an empty piece after the last CR LF and the closing brace before it, so the
    // statements are the pieces from 3 to size - 3; with the least size, 5, there are none.
    for (int i = 3; i < lines.size() - 2; ++i)
        EXPECT_TRUE(lines[i].startsWith('\t')) << lines[i].constData();

    ASSERT_TRUE(ops->DeleteMember(dob));
    EXPECT_EQ(Member("Demo.Person", ckProperty, "DOB"), nullptr);
    EXPECT_EQ(explorer->FindLoadedClass("Demo.Person")->GetProperty("DOB"), nullptr);

    TClassNode *companyRoot = Open("Demo.Company");
    ASSERT_TRUE(ops->PasteMembers(companyRoot, text));
    EXPECT_NE(Member("Demo.Company", ckProperty, "DOB"), nullptr);
    TCacheClass *target = explorer->FindLoadedClass("Demo.Company");
    EXPECT_TRUE(ClassModified(*target));
    ASSERT_TRUE(ops->CanUndoClass());

    ops->UndoClass();
    EXPECT_FALSE(ops->CanUndoClass());
    EXPECT_EQ(Member("Demo.Company", ckProperty, "DOB"), nullptr);
    // The undo above belonged to Demo.Company and took back the paste. The cut is recorded with
    // Demo.Person, which is made current before it is undone.
    Open("Demo.Person");
    ops->UndoClass();
    EXPECT_NE(Member("Demo.Person", ckProperty, "DOB"), nullptr);

    // Without the saves the comparison would prove nothing, as cut, paste and undo happened in the
    // studio and ServerCDL reads the dictionary.
    ASSERT_TRUE(explorer->SaveOneClass(*explorer->FindLoadedClass("Demo.Person")));
    ASSERT_TRUE(explorer->SaveOneClass(*target));
    EXPECT_EQ(ServerCDL("Demo.Person"), person);
    EXPECT_EQ(ServerCDL("Demo.Company"), company);
}

TEST_F(ClassOpsDevServer, PasteAsksBeforeReplacingAndRefusesWhatItCannotTake)
{
    TClassNode *root = Open("Demo.Person");
    TCacheClass *cls = explorer->FindLoadedClass("Demo.Person");
    TCacheProperty *name = cls->GetProperty("Name");
    ASSERT_NE(name, nullptr);
    // A copy of the value, not another pointer: the paste replaces the property, and the checks
    // need it as it was.
    const TCacheProperty original = *name;
    const QByteArray text = QByteArray("\r\nattribute Name\r\n{\r\n\ttype = %Library.Integer;\r\n}\r\n");

    // Declined: nothing changes, nothing is recorded.
    yes = false;
    EXPECT_FALSE(ops->PasteMembers(root, text));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(*cls->GetProperty("Name"), original);
    EXPECT_FALSE(ClassModified(*cls));
    EXPECT_FALSE(cls->Undo->CanUndo());

    // Agreed: replaced in place, and undone exactly.
    yes = true;
    // A replacement made by removing and appending would change the index, and with it the order
    // in the class.
    const int position = cls->IndexOfProperty("Name");
    ASSERT_TRUE(ops->PasteMembers(root, text));
    EXPECT_EQ(cls->IndexOfProperty("Name"), position);
    EXPECT_EQ(cls->GetProperty("Name")->Type, "%Library.Integer");
    ops->UndoClass();
    EXPECT_EQ(*cls->GetProperty("Name"), original);

    // Text that does not parse, or holds no member the paste takes, is refused with a message.
    cls->Undo->SetClean();
    // The first two are not CDL; the third is well formed but holds an index, a kind of member the
    // paste does not take. Each must give exactly one message, so messages is cleared in each
    // round.
    for (const QByteArray &bad : {QByteArray("this is { not CDL"), QByteArray("attribute {{"),
                                  QByteArray("\r\nindex X\r\n{\r\n\tattributes = Name;\r\n}\r\n")}) {
        messages.clear();
        EXPECT_FALSE(ops->PasteMembers(root, bad)) << bad.constData();
        EXPECT_EQ(messages.size(), 1) << bad.constData();
    }
    EXPECT_FALSE(ClassModified(*cls));

    // A read-only class takes nothing.
    messages.clear();
    locks->SetObjectLocked("Demo.Person", TObjectKind::Class, 1);
    EXPECT_FALSE(ops->PasteMembers(root, "\r\nparameter NEWPARAM\r\n{\r\n\tdefault = 1;\r\n}\r\n"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(cls->GetParameter("NEWPARAM"), nullptr);
    // The lock stops deleting as well as pasting, and the property must still be there.
    EXPECT_FALSE(ops->DeleteMember(Member("Demo.Person", ckProperty, "DOB")));
    EXPECT_NE(cls->GetProperty("DOB"), nullptr);
}

} // namespace
