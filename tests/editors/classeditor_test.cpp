// The class editor pages: filling from the model, edits, applying, page selection and the
// controls' accessible names.

#include "classeditor_fixture.h"

#include "classmodel/cacheclass.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/messageboxes.h"
#include "support/heldclass.h"
#include "support/sampleclass.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Builds the class most tests show. The builder comes first because it sets the name that the
// later calls read from c->Name. The odd-looking values are needed: a CRLF in the description,
// tabs at the start and in the middle of a code line, and the parameter line ODD=1, which the type
// class used further down does not declare.
std::unique_ptr<TCacheClass> Person()
{
    using namespace testsupport;
    auto c = std::make_unique<TCacheClass>();
    TSampleClass b(*c, "Demo.Person",
                   {With(&Cls::Super, "%Persistent"), With(&Cls::Persistent),
                    With(&Cls::Description, FromUnicode(QString::fromUtf8("Люди\r\nи их имена"))),
                    With(&Cls::SqlTableName, "People"), With(&Cls::Final), With(&Cls::StorageStrategy, "Default")});
    b.Storage("Default");
    b.Trigger("T1", {With(&Trig::Event, "INSERT")});
    b.ForeignKey("FK", {With(&FKey::Properties, "Home")});
    b.Property("Name",
               {With(&Prop::Type, "%String"), With(&Prop::ClassName, c->Name),
                With(&Prop::Parameters, {"MAXLEN=80", "ODD=1"})});
    b.Method("Greet",
             {With(&Meth::ClassName, c->Name), With(&Meth::FormalSpec, "who"),
              With(&Meth::Code, {"\tw \"a\tb\"", " q"}), With(&Meth::ClassMethod)});
    b.Parameter("VERSION", {With(&Parm::Default, "2")});
    b.Query("All", {With(&Qry::Type, "%SQLQuery"), With(&Qry::SqlQuery, "SELECT Name FROM People")});
    b.XData("Data", {With(&XDat::ClassName, c->Name), With(&XDat::MimeType, "XML"), With(&XDat::Data, "<a/>\r\n<b/>")});
    return c;
}

} // namespace

TEST_F(ClassEditorTest, AClassFillsItsPagesAndAnEditAppliedIsOneUndoEntry)
{
    testsupport::THeldClass c(Person());
    // The spies are connected before ShowClass, so a ValueChanged raised by merely filling the
    // controls would be counted and fail the zero check.
    QSignalSpy changed(Editor.get(), &TClassEditor::ValueChanged);
    QSignalSpy applied(Editor.get(), &TClassEditor::Applied);
    Editor->ShowClass(c.get());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(Editor->HasUnappliedChanges());
    EXPECT_EQ(Control<QLineEdit>("CNameEdit")->text(), "Demo.Person");
    // The model holds CRLF, the memo a single line feed. The line end is converted for display,
    // and showing it must not count as an edit.
    EXPECT_EQ(Control<QPlainTextEdit>("CDescriptionMemo")->toPlainText(), QString::fromUtf8("Люди\nи их имена"));
    EXPECT_EQ(Control<QLineEdit>("edtTableName")->text(), "People");
    EXPECT_EQ(Control<QComboBox>("cmbStorage")->currentText(), "Default");
    // Column 1 holds the detail of a row: the event for a trigger, the property list for a foreign
    // key.
    EXPECT_EQ(Control<QTreeWidget>("listTriggers")->topLevelItem(0)->text(1), "INSERT");
    EXPECT_EQ(Control<QTreeWidget>("ForeignKeysList")->topLevelItem(0)->text(1), "Home");
    QListWidget *checks = Control<QListWidget>("ClassChecks");
    EXPECT_EQ(checks->findItems("Final", Qt::MatchExactly).first()->checkState(), Qt::Checked);

    // Edits only mark the pages.
    Control<QPlainTextEdit>("CDescriptionMemo")->setPlainText(QString::fromUtf8("Новое описание"));
    // One edit may raise the signal more than once, so only a lower bound is asked for.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(Editor->HasUnappliedChanges());
    // Still the loaded bytes, CRLF included: until Apply the edit lives in the control alone.
    EXPECT_EQ(c->Description, FromUnicode(QString::fromUtf8("Люди\r\nи их имена")));

    Editor->Apply();
    EXPECT_EQ(c->Description, S("Новое описание"));
    // The whole Apply is one entry, however many fields the pages write.
    EXPECT_EQ(c->Undo->Count(), 1);
    EXPECT_FALSE(Editor->HasUnappliedChanges());
    ASSERT_EQ(applied.count(), 1);
    // The signal carries the page target, and its class is the same object that was shown: Apply
    // edits in place and does not replace it.
    EXPECT_EQ(applied.at(0).at(0).value<TPageTarget>().Class, c.get());
    // The rest of the class is as it was.
    EXPECT_EQ(c->Name, QByteArray("Demo.Person"));
    EXPECT_TRUE(c->Persistent);
    EXPECT_TRUE(c->Final);
    EXPECT_EQ(c->StorageStrategy, QByteArray("Default"));
}

TEST_F(ClassEditorTest, TextTheCodePageCannotHoldIsRefusedAndTheEditsStay)
{
    testsupport::THeldClass c(Person());
    Editor->ShowClass(c.get());
    Control<QPlainTextEdit>("CDescriptionMemo")->setPlainText(QString::fromUtf8("snow ☃"));
    // The conversion to the 8-bit code page fails inside Apply. The exception reaches the caller,
    // and the checks below show that nothing was written before it: same description, empty undo
    // stack, edits still pending.
    EXPECT_THROW(Editor->Apply(), ETolvanUserError);
    EXPECT_EQ(c->Description, FromUnicode(QString::fromUtf8("Люди\r\nи их имена")));
    EXPECT_EQ(c->Undo->Count(), 0);
    EXPECT_TRUE(Editor->HasUnappliedChanges());
    // The applying state has to be reset on the way out through the exception too, otherwise the
    // editor would look busy from then on.
    EXPECT_FALSE(Editor->Applying());
}

TEST_F(ClassEditorTest, PagesByTagAndTheVersionGates)
{
    testsupport::THeldClass c(Person());
    // Each row gives a node tag, the server versions and the object names of the pages expected
    // for them. The two rows for tag 0 differ by tsProjections alone, which version 4.2 does not
    // get.
    const struct
    {
        int tag;
        TPageVersions versions;
        QStringList pages;
    } cases[] = {
        {0,
         {5, {5, 2}},
         {"tsClass", "tsClassIndex", "tsClassForeignKeys", "tsProjections", "ClassSQLSheet", "shStorage"}},
        {0, {4, {4, 2}}, {"tsClass", "tsClassIndex", "tsClassForeignKeys", "ClassSQLSheet", "shStorage"}},
        {1, {5, {5, 2}}, {"tsProperty", "PSQLSheet"}},
        {2, {5, {5, 2}}, {"tsMethod", "tsMethodCode"}},
        {3, {5, {5, 2}}, {"tsParameter"}},
        {4, {5, {5, 2}}, {"tsQuery", "QTextSheet"}},
        {10, {5, {5, 2}}, {"PropsSheet"}},
        {13, {5, {5, 2}}, {"QueriesSheet"}},
        {18, {5, {5, 2}}, {"tsXData"}}, // an XData node
        {19, {5, {5, 2}}, {}}, // the XDatas group
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tag);
        // All rows run on one editor, and the versions stay set between calls, so each row
        // configures them before it asks for its pages.
        Editor->ConfigureEditorPages(k.versions);
        // False here because the class holds no form; further down the same call returns true for
        // tag 0 once HoldsForm is set.
        EXPECT_FALSE(Editor->ShowPagesByTag(k.tag, c.get()));
        QStringList visible = VisiblePages();
        QStringList expected = k.pages;
        // Both sides are sorted, so a row checks which pages show and not the order of the tabs.
        visible.sort();
        expected.sort();
        EXPECT_EQ(visible, expected);
    }
    // The placeholders leave the pages as they are.
    Editor->ShowPagesByTag(1, c.get());
    Editor->ShowPagesByTag(7, c.get());
    EXPECT_EQ(VisiblePages(), QStringList({"tsProperty", "PSQLSheet"}));
    // A form class shows the Design page of the main window.
    auto *design = new QWidget;
    // The page comes from outside the editor and belongs to the tab widget after addTab. Its Tag
    // of 0 is the value of the class node: it is expected to show for tag 0 and to be gone for tag
    // 18.
    design->setObjectName("tsDesign");
    design->setProperty("Tag", 0);
    Pages->addTab(design, "Design");
    c->HoldsForm = true;
    EXPECT_TRUE(Editor->ShowPagesByTag(0, c.get()));
    EXPECT_TRUE(VisiblePages().contains("tsDesign"));
    EXPECT_FALSE(Editor->ShowPagesByTag(18, c.get()));
    EXPECT_EQ(VisiblePages(), QStringList({"tsXData"}));

    // Below 4.2 the newer panels are hidden and the class type has no "view".
    Editor->ConfigureEditorPages({4, {4, 1}});
    // isHidden is asked rather than isVisible, because the tab widget is not shown in this test
    // and isVisible would be false for every control.
    EXPECT_TRUE(Control<QWidget>("Panel11")->isHidden());
    EXPECT_EQ(Control<TRadioGroup>("rgClassType")->Count(), 4);
    // 4.10 is a 4.x above 4.2: the newer panels, but nothing of version 5 (no projections).
    Editor->ConfigureEditorPages({4, {4, 10}});
    EXPECT_FALSE(Control<QWidget>("Panel11")->isHidden());
    EXPECT_EQ(Control<TRadioGroup>("rgClassType")->Count(), 5);
    // The class now has a projection, so an empty list below comes from the version and not from a
    // lack of data.
    c->AddProjection("Java")->Type = "%Projection.Java";
    Editor->ShowClass(c.get());
    EXPECT_EQ(Control<QTreeWidget>("ProjectionsList")->topLevelItemCount(), 0);
    Editor->ShowPagesByTag(0, c.get());
    EXPECT_FALSE(VisiblePages().contains("tsProjections"));
    Editor->ConfigureEditorPages({5, {5, 0}});
    // ShowClass runs again after the version change, since that is the call that fills the
    // projection list.
    Editor->ShowClass(c.get());
    EXPECT_EQ(Control<QTreeWidget>("ProjectionsList")->topLevelItemCount(), 1);
    Editor->ConfigureEditorPages({5, {5, 2}});
    EXPECT_FALSE(Control<QWidget>("Panel11")->isHidden());
    EXPECT_EQ(Control<TRadioGroup>("rgClassType")->Count(), 5);
    EXPECT_GE(Control<QComboBox>("CodeModeCB")->findText("objectgenerator"), 0);
}

TEST_F(ClassEditorTest, EachMemberKindShowsItsPageAndMovingKindsSwitchesToItsBasicPage)
{
    testsupport::THeldClass c(Person());
    Editor->ShowMember(c.get(), c->GetProperty("Name"));
    EXPECT_EQ(Control<QLineEdit>("PNameEdit")->text(), "Name");
    // The model stores the short %String; the property page shows the full library name. The query
    // type further down is shown as it is stored.
    EXPECT_EQ(Control<QComboBox>("TypeCB")->currentText(), "%Library.String");
    Editor->ShowMember(c.get(), c->GetMethod("Greet"));
    EXPECT_EQ(Control<QLineEdit>("ParamsEdit")->text(), "who");
    EXPECT_EQ(Control<QComboBox>("isClassMethod")->currentText(), "ClassMethod");
    // Class name, method name and argument list make up the prototype. Greet has no return type,
    // so nothing stands before the class name.
    EXPECT_EQ(Control<QLabel>("lblPrototype")->text(), "Demo.Person.Greet(who)");
    Editor->ShowMember(c.get(), c->GetParameter("VERSION"));
    EXPECT_EQ(Control<QLineEdit>("ValueEdit")->text(), "2");
    Editor->ShowMember(c.get(), c->GetQuery("All"));
    EXPECT_EQ(Control<QComboBox>("QueryTypeCB")->currentText(), "%SQLQuery");
    EXPECT_EQ(Control<TCodeEditor>("QueryEditor")->text(), "SELECT Name FROM People");
    Editor->ShowMember(c.get(), c->GetXData("Data"));
    EXPECT_EQ(Control<QComboBox>("MimeTypeXdata")->currentText(), "XML");
    EXPECT_EQ(Editor->XDataEditor()->text(), "<a/>\n<b/>");
    EXPECT_NE(Editor->XDataLexer(), nullptr);
    // Five pages were filled in a row, and none of that may leave the editor marked as changed.
    EXPECT_FALSE(Editor->HasUnappliedChanges());

    // Starts on the second property page, because only there can staying be told from jumping to
    // the basic page. The arguments are the kind left and the kind now shown: property to property
    // keeps PSQLSheet, property to method goes to tsMethod and not to the code page.
    Pages->setCurrentWidget(Editor->Page("PSQLSheet"));
    Editor->ShowMemberPage(ckProperty, ckProperty); // same kind: the page stays
    EXPECT_EQ(Pages->currentWidget()->objectName(), "PSQLSheet");
    Editor->ShowMemberPage(ckProperty, ckMethod);
    EXPECT_EQ(Pages->currentWidget()->objectName(), "tsMethod");
}

TEST_F(ClassEditorTest, MethodCodeShowsAndSavesATabAsThreeBlanks)
{
    testsupport::THeldClass c(Person());
    TCacheMethod *m = c->GetMethod("Greet");
    // Makes sure the model still holds real tabs; without them the checks on the shown text would
    // prove nothing.
    ASSERT_EQ(m->Code, TByteLines({"\tw \"a\tb\"", " q"}));
    Editor->ShowMember(c.get(), m);
    EXPECT_FALSE(Editor->CodeEditor()->text().contains('\t'));
    // Every tab becomes exactly three blanks wherever it stands, not padding up to the next tab
    // stop. The second tab follows seven characters, so a stop at every third column would give
    // two blanks, yet three are expected.
    EXPECT_TRUE(Editor->CodeEditor()->text().startsWith("   w \"a   b\""));
    EXPECT_EQ(Editor->CodeEditor()->tabWidth(), 3);
    EXPECT_EQ(Editor->CodeEditor()->lexer(), Editor->ObjectScriptLexer());

    // Applying another field saves the code as it was shown.
    Control<QLineEdit>("ParamsEdit")->setText("who,how");
    // setText from code does not emit textEdited as typing does, so the test sets the changed mark
    // itself.
    Editor->SetPaneChanged(true);
    Editor->Apply();
    EXPECT_EQ(m->Code, TByteLines({"   w \"a   b\"", " q"}));
    EXPECT_EQ(m->FormalSpec, QByteArray("who,how"));

    // A tab typed into the editor is saved as three blanks too.
    Editor->CodeEditor()->append("\n\tq\t1");
    Editor->Apply();
    EXPECT_EQ(m->Code, TByteLines({"   w \"a   b\"", " q", "   q   1"}));
    EXPECT_EQ(c->Undo->Count(), 2);

    // The language decides the highlighter.
    QComboBox *language = Control<QComboBox>("cbMethodLang");
    language->setCurrentText("basic");
    // Called directly because setting a combo box from code does not emit its activated signal,
    // which Qt keeps for choices made by the user.
    Editor->FollowMethodLanguage();
    EXPECT_EQ(Editor->CodeEditor()->lexer(), Editor->BasicLexer());
}

TEST_F(ClassEditorTest, LeavingWithEditsAsksAndAnswersThreeWays)
{
    testsupport::THeldClass c(Person());
    Editor->ShowClass(c.get());
    QPlainTextEdit *memo = Control<QPlainTextEdit>("CDescriptionMemo");

    // With no edits ConfirmLeave agrees at once and does not call AskSaveChanges, so Questions
    // stays at 0.
    EXPECT_TRUE(Editor->ConfirmLeave(true)); // nothing to ask about
    EXPECT_EQ(Questions, 0);

    memo->setPlainText("first");
    Answer = TPaneState::TAnswer::Cancel;
    EXPECT_FALSE(Editor->ConfirmLeave(true));
    EXPECT_EQ(memo->toPlainText(), "first");
    Answer = TPaneState::TAnswer::No;
    EXPECT_TRUE(Editor->ConfirmLeave(true));
    // Answering No fills the page from the model again. The old text is back and the changed mark
    // is gone, so a later leave has nothing to ask.
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Люди\nи их имена"));
    EXPECT_FALSE(Editor->HasUnappliedChanges());
    memo->setPlainText("second");
    Answer = TPaneState::TAnswer::Yes;
    EXPECT_TRUE(Editor->ConfirmLeave(true));
    EXPECT_EQ(c->Description, QByteArray("second"));
    // One question each for Cancel, No and Yes; the first call, made without edits, adds none.
    EXPECT_EQ(Questions, 3);

    // A refused apply is reported and the user stays with the edits.
    Control<QLineEdit>("CNameEdit")->setText("Demo.9");
    Editor->SetPaneChanged(true);
    EXPECT_FALSE(Editor->ConfirmLeave(true));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], "\"Demo.9\" is not valid Cache' class name");
    EXPECT_TRUE(Editor->HasUnappliedChanges());
    EXPECT_EQ(c->Name, QByteArray("Demo.Person"));
}

TEST_F(ClassEditorTest, AnInheritedPropertyBecomesAnOwnOneWhenApplied)
{
    testsupport::THeldClass c(Person());
    TCacheClass base;
    base.SetName("Demo.Base");
    TCacheProperty *code = base.AddProperty("Code");
    code->ClassName = base.Name;
    QSignalSpy applied(Editor.get(), &TClassEditor::Applied);
    // The class passed is the one being edited, although the property belongs to base. The last
    // argument marks the member as inherited, and Apply then creates an own copy instead of
    // writing to the superclass.
    Editor->ShowMember(c.get(), code, true);
    Control<QLineEdit>("InitValueEdit")->setText("1");
    Editor->SetPaneChanged(true);
    Editor->Apply();
    ASSERT_EQ(applied.count(), 1);
    // The signal already carries the new own property. The editor's target moves to it as well, so
    // a second Apply would edit that copy and not add another.
    const TPageTarget target = applied.at(0).at(0).value<TPageTarget>();
    TCacheProperty *own = c->GetProperty("Code");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(target.Member, TMemberRef(own));
    EXPECT_FALSE(target.Inherited);
    EXPECT_EQ(Editor->Target().Member, TMemberRef(own));
    EXPECT_EQ(own->InitialExpression, QByteArray("1"));
    // The superclass keeps its property unchanged; only the own copy received the value.
    EXPECT_TRUE(code->InitialExpression.isEmpty());
}

TEST_F(ClassEditorTest, ThePropertyParameterListComesFromTheTypeClass)
{
    testsupport::THeldClass c(Person());
    TCacheClass type;
    // The full name matters: the property stores %String, and the editor looks the type class up
    // as %Library.String.
    type.SetName("%Library.String");
    type.AddParameter("MAXLEN")->Default = "50";
    QList<QByteArray> opened;
    Editor->OpenClassWithSupers = [&](const QByteArray &name) { opened << name; };
    // The editor first asks for the type class to be opened, then looks it up by name here. Null
    // for any other name is what produces the message for the missing class below.
    Editor->Hooks().FindLoadedClass = [&](const QByteArray &name) { return name == type.Name ? &type : nullptr; };
    Editor->ShowMember(c.get(), c->GetProperty("Name"));
    EXPECT_EQ(opened, QList<QByteArray>({"%Library.String"}));
    QTreeWidget *list = Control<QTreeWidget>("ParamsView");
    // More rows than the one parameter the type declares, because the standard property parameters
    // are listed as well.
    ASSERT_GT(list->topLevelItemCount(), 1);
    const auto rows = list->findItems("MAXLEN", Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    // The property's own MAXLEN=80 wins over the default of 50 in the type class.
    EXPECT_EQ(rows[0]->text(1), "80");
    // Applying keeps what the property sets, including a line the type does not offer.
    Editor->SetPaneChanged(true);
    Editor->Apply();
    EXPECT_EQ(c->GetProperty("Name")->Parameters, TByteLines({"MAXLEN=80", "ODD=1"}));

    // A type class the server does not have.
    c->GetProperty("Name")->Type = "Demo.Missing";
    Editor->ShowMember(c.get(), c->GetProperty("Name"));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], QString::fromUtf8("Класс \"Demo.Missing\" отсутствует в БД"));
    // The rows of the earlier type must go, or the list would offer parameters of a class that no
    // longer applies.
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(ClassEditorTest, MemberListsShowSummariesAndReportDoubleClicks)
{
    testsupport::THeldClass c(Person());
    // The first item stands for the group of inherited properties and has no member, so its row
    // shows a hint. The second refers to a real property and shows its type and parameters.
    QList<TMemberListItem> items = {{"Inherited", ckInheritedProperties, c.get(), {}, false},
                                    {"Name", ckProperty, c.get(), c->GetProperty("Name"), false}};
    Editor->ShowMemberList(ckPropertiesGroup, items);
    QTreeWidget *view = Control<QTreeWidget>("PropsView");
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(0)->text(1), "Double click to see inherited items");
    EXPECT_EQ(view->topLevelItem(1)->text(1), "%String(MAXLEN=80,ODD=1)");
    QSignalSpy activated(Editor.get(), &TClassEditor::MemberListActivated);
    // The view's signal is raised directly, so no mouse event or visible window is needed. The
    // editor must lead the clicked row back to the list item it was made from.
    emit view->itemDoubleClicked(view->topLevelItem(1), 0);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<TMemberListItem>().Member, TMemberRef(c->GetProperty("Name")));
}

TEST_F(ClassEditorTest, EveryControlHasAnAccessibleName)
{
    // Names are collected and reported together, so one run lists every control that lacks one.
    QStringList unnamed;
    // findChildren goes down the whole tree and also returns the helper widgets Qt creates inside
    // lists and combo boxes. The two skips below take those out.
    for (QWidget *w : Pages->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QsciScintilla *>(w);
        if (!control || qobject_cast<QHeaderView *>(w)
            || (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget())))
            continue; // a list's header, a combo box's own edit
        // The drop-down view sits in a container whose parent is the combo box, hence two steps
        // up.
        if (qobject_cast<QAbstractItemView *>(w) && qobject_cast<QComboBox *>(w->parentWidget()->parentWidget()))
            continue; // a combo box's own drop-down list
        const auto *button = qobject_cast<QAbstractButton *>(w);
        // A button with a caption passes without an accessible name, since Qt offers the caption
        // to assistive tools in its place.
        if (w->accessibleName().isEmpty() && !(button && !button->text().isEmpty()))
            unnamed << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

// Runs without the fixture on purpose: the fixture replaces AskSaveChanges, while this test needs
// the editor's own question, which opens a message box.
TEST(ClassEditorQuestion, TheLeavingQuestionIsAYesNoCancelBox)
{
    QTabWidget pages;
    TClassEditor editor(&pages, nullptr);
    testsupport::THeldClass c(Person());
    editor.ShowClass(c.get());
    pages.findChild<QPlainTextEdit *>("CDescriptionMemo")->setPlainText("edited");
    QString text;
    QMessageBox::StandardButtons buttons;
    // Answers the box in place of a user and keeps its text and buttons for the checks below.
    SetMessageBoxResponder([&](QMessageBox &box) {
        text = box.text();
        buttons = box.standardButtons();
        return int(QMessageBox::Cancel);
    });
    const bool left = editor.ConfirmLeave(true);
    // The responder is set outside the editor and holds references to locals of this test, so it
    // is taken away as soon as the box has been answered.
    SetMessageBoxResponder(nullptr);
    EXPECT_FALSE(left);
    EXPECT_EQ(text, "Save changes you made?");
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(editor.HasUnappliedChanges());
    EXPECT_NE(c->Description, QByteArray("edited"));
}

TEST_F(ClassEditorTest, TheClassBasicPageScrollsRatherThanSqueezing)
{
    Pages->resize(1600, 520); // the class pages of a 1600 x 1000 window
    Pages->setCurrentWidget(Pages->findChild<QWidget *>(QStringLiteral("tsClass")));
    // The page has to be shown for its layouts to run; the heights and positions measured below
    // depend on that.
    Pages->show();
    QWidget *page = Pages->currentWidget();
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // Every label keeps the height its text needs, and the lists do not overlap.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // Hidden labels and labels without text have no height to keep, so they are left out.
        if (label->isVisibleTo(page) && !label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        }
    }
    QWidget *checks = Control<QWidget>("ClassChecks");
    QWidget *hierarchy = Control<QWidget>("treeHierarchy");
    // Each position is relative to the widget's own parent, so both are mapped to the page before
    // the rectangles are compared.
    const QRect a(checks->mapTo(page, QPoint()), checks->size());
    const QRect b(hierarchy->mapTo(page, QPoint()), hierarchy->size());
    EXPECT_FALSE(a.intersects(b));
    // A scroll range above zero means the content is taller than the view, so the page scrolls
    // instead of pressing the rows together.
    EXPECT_TRUE(scroll->verticalScrollBar()->maximum() > 0) << "the rows reach below: the page scrolls";
}
