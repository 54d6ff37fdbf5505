// Every way a user changes a class in the window, one row each: the edit made as a user makes it
// (keys, commands, dialogs answered), the class shown modified in the tree at once, Undo taking
// it back to clean where the edit has an undo entry, and Ctrl+S storing it on the development
// server, read back over the wire.
#include "mainform_designwindow.h"
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classtreeview.h"

#include "platform/forms/formclassregistry.h"
#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

using namespace mainformtest;

namespace {

using MainFormClassEdits = MainFormWithServer;

// Finds a control on the class pages by type and object name; a control of that name but another
// type counts as missing. The check here is EXPECT because ASSERT can't be used in a function that
// returns a value, so callers must test the pointer before using it.
template <class W>
W *Field(TMainForm &form, const char *name)
{
    W *w = form.EditorPages()->findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The class page of that name in front, as its tab brings it.
void ShowEditorPage(TMainForm &form, const char *page)
{
    // A failed ASSERT leaves this function only, and the caller carries on. The test loop notices
    // such a failure through HasFatalFailure after the edit.
    QWidget *shown = form.EditorPage(QString::fromLatin1(page));
    ASSERT_NE(shown, nullptr) << page;
    form.EditorPages()->setCurrentWidget(shown);
}

// The user's Apply Changes after typing on a page.
void Apply(TMainForm &form)
{
    // The command's enabled state is refreshed before it is read. Qt ignores trigger() on a
    // disabled action, so without the assertion an edit that was never noticed would pass through
    // here silently.
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(CommandId::miApplyChanges)->isEnabled());
    form.Command(CommandId::miApplyChanges)->trigger();
}

// Text typed into a field of that page where place puts the caret, then applied.
template <class W>
std::function<void(TMainForm &)> Typed(const char *page, const char *name, const char *text, void (*place)(W *))
{
    // The function runs later, when its row is reached. The capture copies the pointers, not the
    // characters, so page, name and text must live that long; the string literals in the rows do.
    return [=](TMainForm &form) {
        ShowEditorPage(form, page);
        auto *field = Field<W>(form, name);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Where the caret goes decides what typing does: with everything selected the text
        // replaces the old content, at the end it is added to it.
        place(field);
        QTest::keyClicks(field, QString::fromLatin1(text));
        Apply(form);
    };
}

// Text typed over a line edit's, then applied.
std::function<void(TMainForm &)> TypeOver(const char *page, const char *name, const char *text)
{
    // The lambda captures nothing and so converts to the plain function pointer Typed takes.
    // Naming QLineEdit explicitly is needed for that, since the type can't be deduced from a
    // lambda.
    return Typed<QLineEdit>(page, name, text, [](QLineEdit *edit) { edit->selectAll(); });
}

// Text typed at the end of a code editor, then applied.
std::function<void(TMainForm &)> TypeAtEnd(const char *page, const char *name, const char *text)
{
    // Nothing is selected, so the text lands right after the last character. Rows that need a gap
    // before it start their text with a space.
    return Typed<TCodeEditor>(page, name, text,
                              [](TCodeEditor *editor) { QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier); });
}

// A combo's entry chosen from the keyboard (an editable combo takes the text typed), then applied.
std::function<void(TMainForm &)> Choose(const char *page, const char *name, const char *text)
{
    return [=](TMainForm &form) {
        ShowEditorPage(form, page);
        auto *combo = Field<QComboBox>(form, name);
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        // lineEdit() is null for a combo that isn't editable, which is what picks the branch.
        if (combo->lineEdit()) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo, QString::fromLatin1(text));
        } else {
            // A list combo: Home, then Down until the entry shows.
            QTest::keyClick(combo, Qt::Key_Home);
            // Home goes to the first entry, so the third one takes two presses of Down. The bound
            // on i ends the loop when the entry isn't in the list; the assertion below then
            // reports it.
            for (int i = 0; i < combo->count() && combo->currentText() != QLatin1String(text); ++i)
                QTest::keyClick(combo, Qt::Key_Down);
        }
        // Checked before applying, for both kinds of combo, so that a wrong entry is never written
        // to the class.
        ASSERT_EQ(combo->currentText(), QString::fromLatin1(text));
        Apply(form);
    };
}

// The member of that kind and name selected in the tree, then the edit on its pages.
std::function<void(TMainForm &)> OnMember(const char *className, TClassNodeKind kind, const char *name,
                                          std::function<void(TMainForm &)> edit)
{
    // Wraps another edit: the member is selected first, so that the inner edit finds its pages
    // showing that member. If the member is missing or can't be selected, the inner edit doesn't
    // run.
    return [=](TMainForm &form) {
        TClassNode *member = MemberNode(form.Explorer().Tree().FindCaption(className), kind, name);
        ASSERT_NE(member, nullptr) << name;
        ASSERT_TRUE(form.Explorer().Select(member));
        edit(form);
    };
}

// A check box clicked, then applied.
std::function<void(TMainForm &)> Click(const char *page, const char *name)
{
    return [=](TMainForm &form) {
        ShowEditorPage(form, page);
        auto *box = Field<QCheckBox>(form, name);
        ASSERT_NE(box, nullptr);
        // A click toggles the box. The rows expect the flag to be set on the server, so the box
        // has to start unticked, both the first time and again after Undo.
        box->click();
        Apply(form);
    };
}

// A class menu command run; a dialog it opens is answered OK with what it proposes.
std::function<void(TMainForm &)> Command(TCommandId command, bool dialog)
{
    return [=](TMainForm &form) {
        form.UpdateCommands();
        QAction *action = form.Command(command);
        ASSERT_TRUE(action->isEnabled()) << command;
        // Set up before the trigger, because a modal dialog keeps trigger() from returning until
        // it is answered. It is there for commands without a dialog too: for those Seen() must
        // stay at 0, so an unexpected dialog fails the row.
        TModalScript script({TModalScript::Accept()});
        action->trigger();
        EXPECT_EQ(script.Seen(), dialog ? 1 : 0) << command;
    };
}

// The class tree focused with that member selected, then the Edit menu item run.
void EditMenuOnMember(TMainForm &form, const QByteArray &className, TClassNodeKind kind, const QByteArray &member,
                      TCommandId item)
{
    // Unlike the helpers above, this one acts at once instead of returning a function, so rows
    // call it from a lambda of their own.
    TClassNode *node = MemberNode(form.Explorer().Tree().FindCaption(className), kind, member);
    ASSERT_NE(node, nullptr) << member.constData();
    ASSERT_TRUE(form.Explorer().Select(node));
    // The Edit menu commands depend on the focus. With the tree focused they apply to the selected
    // member and not to text in some field.
    form.ClassPages().Panel()->Tree()->setFocus();
    RunEditMenuItem(form, item);
}

// The Design page of the form class chosen, then the edit on it.
std::function<void(TMainForm &)> OnDesign(std::function<void(const DesignWindow &)> edit)
{
    // Works only when a class with a design is selected; otherwise the Design page isn't shown and
    // the assertion stops before the edit.
    return [=](TMainForm &form) {
        form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
        ASSERT_TRUE(form.Design().DesignPageShown());
        edit(DesignWindow{form});
    };
}

// The design the server holds for the class, as text.
QByteArray StoredDesign(const TCacheClass &cls)
{
    // The stream is loaded into a design document and written out as text, so rows can search it
    // for a control's name or a property's value.
    TDesignDocument design(TFormClassRegistry::Instance());
    design.Load(cls.DesignStream);
    return design.Text();
}

void Undo(TMainForm &form)
{
    // As after a click on the class tree: no text field has the focus, so Undo is the class's.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // Refreshed after the focus has been cleared, since the focus decides what Undo applies to.
    form.UpdateCommands();
    form.Command(CommandId::miUndo)->trigger();
}

} // namespace

// Each row goes through the same steps: read the class from the server, edit it in a new window,
// undo and repeat the edit where that is possible, save, and read it back. The saves stay on the
// server for the following rows, so order matters: Greet is edited before the cut row removes it,
// and Demo.Address is used before it becomes Demo.Place.
TEST_F(MainFormClassEdits, EachWayToChangeAClassIsModifiedUndoneAndStoredByCtrlS)
{
    const struct
    {
        const char *what;
        QByteArray className; // the class edited
        std::function<void(TMainForm &)> edit; // made as the user makes it, with Demo.Person chosen
        // When true the edit runs twice, before and after Undo, so it must work again from the
        // restored state. When false it runs once and goes straight to the save.
        bool undone; // the edit has an undo entry
        // Differs from className only in the name and rename rows. It is also used to find the
        // class in the tree before the save, as a rename shows there at once.
        QByteArray storedAs; // the class's name after the save
        // The first argument is the class as it was on the server before this row. Rows that add
        // something compare counts with it, so they don't depend on how many items earlier rows or
        // the demo data left.
        std::function<bool(TCacheClass &before, TCacheClass &after)> stored; // as the server holds it
    } rows[] = {
        // The Basic page.
        {"description", "Demo.Person",
         Typed<QPlainTextEdit>("tsClass", "CDescriptionMemo", " Edited.",
                               [](QPlainTextEdit *memo) { memo->moveCursor(QTextCursor::End); }),
         true, "Demo.Person", [](TCacheClass &, TCacheClass &c) { return c.Description.endsWith(" Edited."); }},
        {"name", "Demo.Employee", TypeOver("tsClass", "CNameEdit", "Demo.Staff"), true, "Demo.Staff",
         [](TCacheClass &, TCacheClass &c) { return c.Name == "Demo.Staff"; }},
        {"super", "Demo.Person", TypeOver("tsClass", "SuperEdit", "%Library.Persistent"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.Super == "%Library.Persistent"; }},
        {"include code", "Demo.Person", TypeOver("tsClass", "CodeIncEdit", "DemoInc"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.IncludeCode == "DemoInc"; }},
        {"include generator", "Demo.Person", TypeOver("tsClass", "GenIncEdit", "DemoGen"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.IncludeGenerator == "DemoGen"; }},
        {"compile after", "Demo.Person", TypeOver("tsClass", "CompileAfterEdit", "Demo.Address"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.CompileAfter == "Demo.Address"; }},
        {"import", "Demo.Person", TypeOver("tsClass", "edImport", "Demo"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.Import == "Demo"; }},
        {"procedure block", "Demo.Person", Choose("tsClass", "isProcedureBlock", "Not ProcedureBlock"), true,
         "Demo.Person", [](TCacheClass &, TCacheClass &c) { return c.ProcedureBlockKeyword == "Not ProcedureBlock"; }},
        {"final", "Demo.Person", Choose("tsClass", "isFinal", "Final"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.Final; }},
        {"system", "Demo.Person", Choose("tsClass", "isSystem", "Not System"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.SystemKeyword == "Not System"; }},
        {"class type", "Demo.Address", Choose("tsClass", "IsClassType", "datatype"), true, "Demo.Address",
         [](TCacheClass &, TCacheClass &c) { return c.ClassType == "datatype"; }},
        {"abstract", "Demo.Person", Choose("tsClass", "IsAbstract", "Abstract"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.Abstract; }},
        {"no context", "Demo.Person", Choose("tsClass", "IsNoContext", "NoContext"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.NoContext; }},
        {"hidden tick", "Demo.Person",
         [](TMainForm &form) {
             auto *list = Field<QListWidget>(form, "ClassChecks");
             ASSERT_NE(list, nullptr);
             // value(0) gives a null pointer when nothing matches, so a missing entry is reported
             // by the assertion below instead of being read out of range.
             QListWidgetItem *hidden = list->findItems(QStringLiteral("Hidden"), Qt::MatchExactly).value(0);
             ASSERT_NE(hidden, nullptr);
             // This flips the tick, and the row expects Hidden to be set in the end, so the entry
             // has to start unticked.
             hidden->setCheckState(hidden->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
             Apply(form);
         },
         true, "Demo.Person", [](TCacheClass &, TCacheClass &c) { return c.Hidden; }},
        {"language", "Demo.Person", Choose("tsClass", "cbClassLanguage", "basic"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.Language == "basic"; }},
        {"SOAP body use", "Demo.Person", Choose("tsClass", "cbClassSoapBodyUse", "literal"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.SoapBodyUse == "literal"; }},
        {"SOAP binding style", "Demo.Person", Choose("tsClass", "cbClassSoapBindingStyle", "rpc"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.SoapBindingStyle == "rpc"; }},
        // The SQL page.
        {"SQL table name", "Demo.Person", TypeOver("ClassSQLSheet", "edtTableName", "PersonTable"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.SqlTableName == "PersonTable"; }},
        {"DDL allowed", "Demo.Person", Click("ClassSQLSheet", "cbAllowDDL"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.DdlAllowed; }},
        {"SQL row id name", "Demo.Person", TypeOver("ClassSQLSheet", "edtRecordName", "PID"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.SqlRowIdName == "PID"; }},
        {"SQL row id private", "Demo.Person", Click("ClassSQLSheet", "cbInternalID"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.SqlRowIdPrivate; }},
        {"owner", "Demo.Person", TypeOver("ClassSQLSheet", "edtTableOwner", "_SYSTEM"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.Owner == "_SYSTEM"; }},
        {"SQL routine prefix", "Demo.Person", TypeOver("ClassSQLSheet", "edtClassSQLRoutinePrefix", "Pers"), true,
         "Demo.Person", [](TCacheClass &, TCacheClass &c) { return c.SqlRoutinePrefix == "Pers"; }},
        {"client data type", "Demo.Person", Choose("ClassSQLSheet", "cbClientDataType", "INTEGER"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.ClientDataType == "INTEGER"; }},
        {"ODBC type", "Demo.Person", Choose("ClassSQLSheet", "cbClassODBCType", "INTEGER"), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.OdbcType == "INTEGER"; }},
        {"view query", "Demo.Person", TypeAtEnd("ClassSQLSheet", "edtClassViewQuery", "SELECT Name FROM Demo.Person"),
         true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.ViewQuery.contains("SELECT Name FROM Demo.Person"); }},
        // The Storage page.
        {"new storage", "Demo.Person",
         [](TMainForm &form) {
             ShowEditorPage(form, "shStorage");
             auto *add = Field<QPushButton>(form, "sbStorageNew");
             ASSERT_NE(add, nullptr);
             // No Apply follows: the button changes the class by itself, unlike text typed on a
             // page.
             add->click();
         },
         true, "Demo.Person",
         [](TCacheClass &b, TCacheClass &c) { return c.Storages.Count() == b.Storages.Count() + 1; }},
        // A new storage, then its Storage Properties dialog: two edits, no single Undo.
        {"storage dialog", "Demo.Person",
         [](TMainForm &form) {
             ShowEditorPage(form, "shStorage");
             auto *add = Field<QPushButton>(form, "sbStorageNew");
             auto *grid = Field<QTableWidget>(form, "grdStorages");
             ASSERT_TRUE(add && grid);
             add->click();
             ASSERT_GE(grid->rowCount(), 1);
             // The row count is read after the click, so it includes the new storage, which is the
             // last row. With one storage there before, the grid has two rows and row 1 is chosen.
             grid->setCurrentCell(grid->rowCount() - 1, 0);
             auto *edit = Field<QPushButton>(form, "sbStorageEdit");
             ASSERT_NE(edit, nullptr);
             // The steps are handed over before the Edit button is clicked, because that click
             // doesn't return until the dialog closes. They run inside it, fill in the data
             // location and press OK.
             TModalScript script({[](QWidget *modal) {
                 auto *data = modal->findChild<QLineEdit *>(QStringLiteral("edtData"));
                 ASSERT_NE(data, nullptr);
                 data->setFocus();
                 data->selectAll();
                 QTest::keyClicks(data, QStringLiteral("^Demo.PersonD"));
                 QPushButton *ok = TModalScript::Button(modal, QStringLiteral("OK"));
                 ASSERT_NE(ok, nullptr);
                 ok->click();
             }});
             edit->click();
             EXPECT_TRUE(script.Done());
         },
         false, "Demo.Person",
         [](TCacheClass &b, TCacheClass &c) {
             // The count is compared first, so the last storage is looked at only when there is
             // one, and it is the one just added.
             return c.Storages.Count() == b.Storages.Count() + 1
                 && c.Storages[c.Storages.Count() - 1]->DataLocation == "^Demo.PersonD";
         }},
        // XData content records no undo entry.
        {"XData content", "Demo.Company",
         OnMember("Demo.Company", ckXData, "Notes", TypeAtEnd("tsXData", "SynEditXData", " One more line.")), false,
         "Demo.Company",
         [](TCacheClass &, TCacheClass &c) {
             // The lookup gives null when the member isn't there. Testing it first makes a member
             // lost on the server fail the row instead of crashing the run; the member rows below
             // do the same.
             const TCacheXData *notes = c.GetXData("Notes");
             return notes && notes->Data.endsWith(" One more line.");
         }},
        // The member pages.
        {"property type", "Demo.Person",
         OnMember("Demo.Person", ckProperty, "DOB", Choose("tsProperty", "TypeCB", "%Library.Integer")), true,
         "Demo.Person",
         [](TCacheClass &, TCacheClass &c) {
             const TCacheProperty *dob = c.GetProperty("DOB");
             return dob && dob->Type == "%Library.Integer";
         }},
        {"method code", "Demo.Person",
         OnMember("Demo.Person", ckMethod, "Greet", TypeAtEnd("tsMethodCode", "CodeEditor", " ; edited")), true,
         "Demo.Person",
         [](TCacheClass &, TCacheClass &c) {
             const TCacheMethod *greet = c.GetMethod("Greet");
             // The code is kept as a list of lines. Joining them finds the typed comment whichever
             // line it ended up on.
             return greet && QByteArrayList(greet->Code).join('\n').contains("; edited");
         }},
        {"parameter default", "Demo.Person",
         OnMember("Demo.Person", ckParameter, "EXTENTQUERYSPEC", TypeOver("tsParameter", "ValueEdit", "Name,DOB")),
         true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) {
             const TCacheParameter *spec = c.GetParameter("EXTENTQUERYSPEC");
             return spec && spec->Default == "Name,DOB";
         }},
        {"query text", "Demo.Person",
         OnMember("Demo.Person", ckQuery, "ByName", TypeAtEnd("QTextSheet", "QueryEditor", " DESC")), true,
         "Demo.Person",
         [](TCacheClass &, TCacheClass &c) {
             const TCacheQuery *byName = c.GetQuery("ByName");
             // The typed \" DESC\" has to follow the stored query directly: a text ending in ORDER
             // BY Name becomes ORDER BY Name DESC. Text typed anywhere else wouldn't give this
             // phrase.
             return byName && byName->SqlQuery.contains("ORDER BY Name DESC");
         }},
        // The member commands and dialogs.
        {"new property", "Demo.Person", Command(CommandId::miNewProperty, false), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.GetProperty("NewProperty1") != nullptr; }},
        {"new method", "Demo.Person", Command(CommandId::miNewMethod, false), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.GetMethod("NewMethod1") != nullptr; }},
        {"new parameter", "Demo.Person", Command(CommandId::miNewParameter, false), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.GetParameter("NewParameter1") != nullptr; }},
        {"new query", "Demo.Person", Command(CommandId::miNewQuery, false), true, "Demo.Person",
         [](TCacheClass &, TCacheClass &c) { return c.GetQuery("NewQuery1") != nullptr; }},
        {"new index", "Demo.Person", Command(CommandId::mmiNewIndex, true), true, "Demo.Person",
         [](TCacheClass &b, TCacheClass &c) { return c.Indices.Count() == b.Indices.Count() + 1; }},
        {"new foreign key", "Demo.Person", Command(CommandId::mmiNewForeignKey, true), true, "Demo.Person",
         [](TCacheClass &b, TCacheClass &c) { return c.ForeignKeys.Count() == b.ForeignKeys.Count() + 1; }},
        {"new trigger", "Demo.Person", Command(CommandId::mmiNewSQLTrigger, true), true, "Demo.Person",
         [](TCacheClass &b, TCacheClass &c) { return c.Triggers.Count() == b.Triggers.Count() + 1; }},
        {"new projection", "Demo.Person", Command(CommandId::mmiNewProjection, true), true, "Demo.Person",
         [](TCacheClass &b, TCacheClass &c) { return c.Projections.Count() == b.Projections.Count() + 1; }},
        // The Edit menu on the class tree: a paste is undone as one entry (it may replace a member
        // of the same name).
        {"paste", "Demo.Phone",
         [](TMainForm &form) {
             // Emptied first, so that a Copy that does nothing can't go unnoticed by pasting what
             // an earlier run left behind.
             QApplication::clipboard()->clear();
             EditMenuOnMember(form, "Demo.Person", ckProperty, "DOB", CommandId::miCopy);
             // Copying selected a member of Demo.Person, so the target class has to be selected,
             // and the tree focused again, before Paste.
             TClassNode *phone = form.Explorer().Tree().FindCaption("Demo.Phone");
             ASSERT_NE(phone, nullptr);
             ASSERT_TRUE(form.Explorer().Select(phone));
             form.ClassPages().Panel()->Tree()->setFocus();
             RunEditMenuItem(form, CommandId::miPaste);
         },
         true, "Demo.Phone", [](TCacheClass &, TCacheClass &c) { return c.GetProperty("DOB") != nullptr; }},
        {"cut", "Demo.Person",
         [](TMainForm &form) { EditMenuOnMember(form, "Demo.Person", ckMethod, "Greet", CommandId::miCut); }, true,
         "Demo.Person", [](TCacheClass &, TCacheClass &c) { return c.GetMethod("Greet") == nullptr; }},
        // The class tree's Rename.
        {"rename", "Demo.Address",
         [](TMainForm &form) {
             ASSERT_TRUE(form.Explorer().Select(form.Explorer().Tree().FindCaption("Demo.Address")));
             QAction *rename = form.findChild<QAction *>(QStringLiteral("actRenameClass"));
             ASSERT_NE(rename, nullptr);
             // The handler is passed along with the action, since the rename dialog blocks until
             // it is closed. It types over the proposed name and accepts the dialog directly,
             // without looking for its OK button.
             ASSERT_TRUE(OnNextModal(
                 [](QWidget *modal) {
                     auto *box = modal->findChild<QLineEdit *>();
                     ASSERT_NE(box, nullptr);
                     box->selectAll();
                     QTest::keyClicks(box, QStringLiteral("Demo.Place"));
                     static_cast<QDialog *>(modal)->accept();
                 },
                 rename));
         },
         true, "Demo.Place", [](TCacheClass &, TCacheClass &c) { return c.Name == "Demo.Place"; }},
        // The Design page: a control dropped from the palette (the design and the member it makes),
        // and a property typed into the object inspector.
        {"designer drop", "Demo.PersonForm",
         OnDesign([](const DesignWindow &w) { w.drop("Standard", "CEdit", QPoint(100, 130), "Edit2"); }), true,
         "Demo.PersonForm",
         [](TCacheClass &,
            TCacheClass &c) { return StoredDesign(c).contains("Edit2") && c.GetProperty("Edit2") != nullptr; }},
        {"inspector property", "Demo.PersonForm", OnDesign([](const DesignWindow &w) {
             // The control is selected first, so that the inspector shows its properties when Text
             // is typed. The stored design is then searched for the value with its quotes, which a
             // control or class name wouldn't match.
             w.designer().Select({"Edit1"});
             w.type("Text", "Typed");
         }),
         true, "Demo.PersonForm", [](TCacheClass &, TCacheClass &c) { return StoredDesign(c).contains("'Typed'"); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The list belongs to the fixture and outlives a row. Cleared here, it holds only this
        // row's messages when the save is checked.
        messages.clear();
        // A separate copy read from the server before the window exists, so nothing done in the
        // window can change it.
        const std::unique_ptr<TCacheClass> before = StoredClass(connection, row.className);
        ASSERT_NE(before, nullptr);
        // A new window for each row starts without undo entries or modified classes from the row
        // before.
        TMainForm form(connection, vr);
        ASSERT_NE(OpenClassInWindow(form, "Demo.Person"), nullptr);
        // The window always opens with Demo.Person; the edit then starts with the row's own class
        // selected.
        ASSERT_TRUE(form.Explorer().Select(form.Explorer().Tree().FindCaption(row.className)));
        row.edit(form);
        // A failed assertion inside the edit only leaves the edit's function. Without this check
        // the row would go on with a half-made change. It ends the whole test, as later rows build
        // on what earlier ones stored.
        if (HasFatalFailure())
            return;
        // The class's row in the tree, under the name the class has.
        const auto shown = [&form](const QByteArray &name) { return form.Explorer().Tree().FindCaption(name); };
        TClassNode *edited = shown(row.storedAs);
        ASSERT_NE(edited, nullptr) << "shown under its new name at once";
        // This pointer is used up to the save, across Undo and the repeated edit. The tree nodes
        // are looked up again by name instead, because a rename changes the caption they are found
        // under.
        TCacheClass *cls = edited->Data.Class;
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(ClassModified(*cls));
        EXPECT_EQ(edited->ImageIndex, ModifiedClassImage) << "shown modified in the tree at once";
        if (row.undone) {
            Undo(form);
            EXPECT_FALSE(ClassModified(*cls)) << "Undo takes the one edit back";
            // Looked up under className: after undoing a rename from Demo.Employee to Demo.Staff,
            // the class must be found as Demo.Employee again.
            TClassNode *back = shown(row.className);
            ASSERT_NE(back, nullptr) << "Undo gives the old name back in the tree";
            EXPECT_NE(back->ImageIndex, ModifiedClassImage);
            // A member edit leaves the member selected, so the class is selected again and the
            // second run starts from the same place as the first.
            ASSERT_TRUE(form.Explorer().Select(back));
            row.edit(form);
            // The repeated edit isn't followed by a HasFatalFailure check; this assertion makes
            // sure that there is a change to save.
            ASSERT_TRUE(ClassModified(*cls));
            edited = shown(row.storedAs);
            ASSERT_NE(edited, nullptr);
        }
        // The edit may have left a member selected, so the class's own row is chosen before
        // Ctrl+S.
        ASSERT_TRUE(form.Explorer().Select(edited));
        SaveByKeys(form);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(ClassModified(*cls));
        const std::unique_ptr<TCacheClass> stored = StoredClass(connection, row.storedAs);
        ASSERT_NE(stored, nullptr);
        // Judged on a copy read back from the server, so a change that exists only in the window's
        // class doesn't pass.
        EXPECT_TRUE(row.stored(*before, *stored));
        // Renaming must move the class, not copy it: after saving Demo.Place the server may no
        // longer hold Demo.Address.
        if (row.storedAs != row.className) {
            EXPECT_EQ(StoredClass(connection, row.className), nullptr) << "the old name is gone";
        }
        answer = QMessageBox::No;
        form.close();
    }
}
