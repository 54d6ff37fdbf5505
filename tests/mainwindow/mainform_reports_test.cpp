// Reports of a form class in the main window against the development server: "Tolvan Reports"
// over the server's report blobs, the report designer's save and open events, and a report
// designed on the Design page, saved with the form, compiled into its blob and opened again.
#include "formdesign/view/designarea.h"
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "formdesign/formdesigner.h"
#include "formdesign/formreportnames.h"
#include "formdesign/propertymodel.h"
#include "formdesign/reportdesigner.h"
#include "formdesign/rowclicks.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/reportsform.h"
#include "mainwindow/outputwindow.h"
#include "platform/report/view/frdesignerform.h"
#include "support/sentlog.h"
#include "formdesign/unnamedcontrols.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace mainformtest;

namespace {

using ReportsTest = MainFormWithServer;

// Runs work on the modal dialog of class D once it shows (looking again until it does); seen
// tells it did.
template <class D> void WhenShown(bool &seen, std::function<void(D &)> work, int tries = 200)
{
    // Cleared on each new look too, so seen stays false if the dialog never shows. The variable is
    // held by reference and must outlive the polling.
    seen = false;
    // The look happens from a timer because the caller goes on to open a modal dialog and blocks
    // there; the dialog's own event loop fires the timer. Arm this before the call that opens the
    // dialog.
    QTimer::singleShot(10, [&seen, work, tries] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog) {
            // With the default of 200 tries there are 201 looks, 10 ms apart, so it gives up after
            // about two seconds and work never runs.
            if (tries > 0)
                WhenShown<D>(seen, work, tries - 1);
            return;
        }
        // Set before work runs, so the flag holds even when work returns early on a failed
        // assertion.
        seen = true;
        work(*dialog);
    });
}

// Types a name into "Tolvan Reports" and presses OK.
void TypeReportName(TReportsForm &dialog, const QString &name)
{
    // Key clicks insert into what the field already holds, so the old name has to go first.
    dialog.NameEdit()->clear();
    QTest::keyClicks(dialog.NameEdit(), name);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

// The click is synchronous: the handlers of the button have run when this returns. The designer
// must have a button box with that standard button, as neither pointer is checked.
void Press(TfrDesignerForm &designer, QDialogButtonBox::StandardButton button)
{
    designer.findChild<QDialogButtonBox *>()->button(button)->click();
}

} // namespace

// Checks the listing query by itself first, then the dialog fed by the same function, once for
// naming a new report and once for picking an existing one.
TEST_F(ReportsTest, TheDialogListsTheReportsOfItsClassAndRefusesATakenName)
{
    // Two reports belong to User.F. The third key holds the same text behind an "X." prefix and
    // sorts after them, so a listing that matched loosely or ran past the prefix would also return
    // Q.
    connection.Execute("s ^BLOB(\"User.F.TLVReport.Sales\",1)=\"\",^BLOB(\"User.F.TLVReport.Stock\",2)=\"\","
                       "^BLOB(\"X.User.F.TLVReport.Q\",3)=\"\"");
    // Created after the seeding command, so that the first entry taken is the listing's own query.
    testsupport::SentLog log;
    EXPECT_EQ(ListFormReports(connection, "User.F"), (QByteArrayList{"Sales", "Stock"}));
    const QByteArrayList sent = log.Take();
    ASSERT_FALSE(sent.isEmpty());
    // $Order starts at the class's prefix, so the server walks on from there instead of from the
    // start of ^BLOB.
    EXPECT_TRUE(sent.first().contains("$o(^BLOB(\"User.F.TLVReport.\"))")) << sent.first().constData();

    const auto lister = [this](const QByteArray &cls) { return ListFormReports(connection, cls); };
    TReportsForm dialog(lister);
    EXPECT_EQ(dialog.windowTitle(), "Tolvan Reports");
    dialog.ClassName = "User.F";
    dialog.SetNewMode(true);
    bool seen = false;
    // The taken name must leave the dialog open, because the second name is typed into the same
    // one; only "Summary" ends exec() with Accepted.
    WhenShown<TReportsForm>(seen, [this](TReportsForm &d) {
        EXPECT_EQ(d.Reports()->count(), 2);
        EXPECT_EQ(Unnamed(&d), QStringList());
        TypeReportName(d, "Sales");
        EXPECT_EQ(messages, QStringList{"Report with the same name already exists!"});
        EXPECT_TRUE(d.isVisible());
        TypeReportName(d, "Summary");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog.ReportName, "Summary");

    // Picking from an empty list: OK does nothing; the name cannot be typed.
    TReportsForm pick(lister);
    // No blob was stored for this class, which gives the empty list.
    pick.ClassName = "User.None";
    pick.SetNewMode(false);
    WhenShown<TReportsForm>(seen, [](TReportsForm &d) {
        EXPECT_EQ(d.Reports()->count(), 0);
        EXPECT_TRUE(d.NameEdit()->isReadOnly());
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        // Nothing else would end exec() here, as OK has left the dialog open.
        d.reject();
    });
    EXPECT_EQ(pick.exec(), QDialog::Rejected);
    EXPECT_TRUE(seen);
}

// Calls the designer's save event directly with both kinds of name. The name goes in and out by
// reference, and saved reports whether the save went through.
TEST_F(ReportsTest, SavingAnUntitledReportAsksForANameAndANamedOneDoesNot)
{
    TMainForm form(connection, vr);
    TfrReport report;
    QString name = "Sales";
    bool saved = false;
    bool seen = false;
    // Any dialog would be closed at once and counted.
    QTimer::singleShot(0, [&] {
        // If the save opened a dialog, its event loop would fire this timer and the dialog would
        // be closed, so a wrong prompt fails the test instead of hanging it.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = true;
            modal->close();
        }
    });
    form.Design().frDesigner1SaveReport(report, name, false, saved);
    // Without a dialog no event loop has run yet, so the timer gets its turn here, while the
    // locals it refers to are still alive.
    QApplication::processEvents();
    EXPECT_FALSE(seen);
    EXPECT_TRUE(saved);
    EXPECT_EQ(name, "Sales");

    // The default name is what marks a report as untitled; the name typed in the dialog then
    // replaces it.
    name = TfrReport::DefaultName();
    WhenShown<TReportsForm>(seen, [](TReportsForm &d) {
        EXPECT_TRUE(d.NewMode());
        TypeReportName(d, "Q1");
    });
    form.Design().frDesigner1SaveReport(report, name, false, saved);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(saved);
    EXPECT_EQ(name, "Q1");
}

// Follows one report all the way: designer, component properties, class save, compile, blob on the
// server, and back through the designer's Open. The copy in designed is the yardstick at each
// stage.
TEST_F(ReportsTest, AReportDesignedOnTheFormIsCompiledIntoItsBlobAndOpensAgain)
{
    TMainForm form(connection, vr);
    PassTerminalOutput(connection, form);
    TClassNode *node = OpenClassInWindow(form, "Demo.PersonForm");
    ASSERT_NE(node, nullptr);
    // The form designer is taken from the design page, so that page has to be current first.
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    TFormDesigner &designer = *form.Design().FormDesigner();
    const QByteArray report = designer.InsertComponent("CFReport", "DesignForm", {250, 120});
    // The event is sent to the surface, not to the tile, so the tile's centre is mapped through
    // global coordinates into the surface's own. A failed assertion leaves only this lambda; the
    // check of seenDesigner after the call stops the test.
    const auto doubleClick = [&] {
        QWidget *tile = form.Design().DesignForm()->ComponentWidget(report);
        ASSERT_NE(tile, nullptr);
        TDesignSurface *surface = form.Design().DesignForm()->Surface();
        QTest::mouseDClick(surface, Qt::LeftButton, {}, surface->mapFromGlobal(tile->mapToGlobal(tile->rect().center())));
    };

    // A title with a memo, saved under a new name, then OK.
    TfrReport designed;
    bool seenDesigner = false, seenName = false;
    // Two modal dialogs nest here: the designer, and the name dialog it opens on Save. Each has
    // its own flag.
    WhenShown<TfrDesignerForm>(seenDesigner, [&](TfrDesignerForm &d) {
        EXPECT_EQ(d.windowTitle(), "Report Designer - Untitled");
        EXPECT_EQ(Unnamed(&d), QStringList());
        d.SelectItem(0);
        d.Action("actAddTitle")->trigger();
        d.Action("actAddMemo")->trigger();
        d.findChild<QPlainTextEdit *>("memText")->setPlainText("Sales report");
        // Armed before Save is triggered, since the trigger does not return until the name dialog
        // is closed.
        WhenShown<TReportsForm>(seenName, [](TReportsForm &list) { TypeReportName(list, "Sales"); });
        d.Action("actSave")->trigger();
        EXPECT_EQ(d.windowTitle(), "Report Designer - Sales");
        // Copied while the designer is still open, for the comparisons after it has closed.
        designed = d.Report();
        Press(d, QDialogButtonBox::Ok);
    });
    doubleClick();
    ASSERT_TRUE(seenDesigner);
    EXPECT_TRUE(seenName);
    ASSERT_EQ(designed.ViewCount(), 1);
    const TFormObject *component = designer.Component(report);
    ASSERT_NE(component, nullptr);
    // The component keeps two things: Data has the report's name, ReportForm the whole report as
    // stream text.
    EXPECT_EQ(component->Property("Data")->Value.StringBytes(), "Sales");
    EXPECT_EQ(component->Property("ReportForm")->Value.Text, designed.SaveToStream());

    // Saved with the form and compiled: the server keeps it under the class's report name.
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsClass")));
    // Qt delivers a shortcut only to the active window and an enabled action, hence the
    // activation, the wait and the command update before the key press.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.UpdateCommands();
    QTest::keySequence(&form, QKeySequence::Save);
    EXPECT_FALSE(ClassModified(*node->Data.Class)) << messages.join('\n').toStdString() << form.statusBar()->currentMessage().toStdString();
    form.Command(CommandId::miCompile)->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    // The blob must equal the stream text byte for byte, which ties the compiled result to what
    // the designer held.
    EXPECT_EQ(LoadFormReport(connection, "Demo.PersonForm", "Sales"), designed.SaveToStream());
    QByteArrayList names;
    form.Design().GetFormReportNames("Demo.PersonForm", names);
    // A single empty name stands for the report held in the design, so the list is not empty and
    // does not say "Sales".
    EXPECT_EQ(names, QByteArrayList{QByteArray()}) << "the design holds the report itself";
    EXPECT_THROW(form.Design().GetFormReportNames("Demo.Nowhere", names), ETolvanUserError);

    // Open lists it and brings back an equal report; Cancel leaves the component as it was.
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    TfrReport opened;
    WhenShown<TfrDesignerForm>(seenDesigner, [&](TfrDesignerForm &d) {
        // Emptying the designer first proves that the report seen after Open came from Open and
        // was not the one already loaded.
        d.Action("actNew")->trigger();
        EXPECT_EQ(d.Report().ViewCount(), 0);
        WhenShown<TReportsForm>(seenName, [](TReportsForm &list) {
            ASSERT_EQ(list.Reports()->count(), 1);
            QListWidgetItem *item = list.Reports()->item(0);
            EXPECT_EQ(item->text(), "Sales");
            // An item view takes mouse events on its viewport, and visualItemRect gives viewport
            // coordinates. The click must also fill the name field.
            QTest::mouseClick(list.Reports()->viewport(), Qt::LeftButton, {},
                              list.Reports()->visualItemRect(item).center());
            EXPECT_EQ(list.NameEdit()->text(), "Sales");
            QTest::mouseClick(list.OkButton(), Qt::LeftButton);
        });
        d.Action("actOpen")->trigger();
        // Taken before the line is added: opened can then equal designed, and Cancel has a real
        // change to throw away.
        opened = d.Report();
        EXPECT_EQ(d.windowTitle(), "Report Designer - Sales");
        d.Action("actAddLine")->trigger();
        Press(d, QDialogButtonBox::Cancel);
    });
    doubleClick();
    EXPECT_TRUE(seenDesigner);
    EXPECT_TRUE(seenName);
    EXPECT_EQ(opened, designed);
    EXPECT_EQ(designer.Component(report)->Property("ReportForm")->Value.Text, designed.SaveToStream());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Reaches the designer through the inspector's Data row instead of the tile, first leaving with
// Cancel and then with OK.
TEST_F(ReportsTest, TheInspectorsDataOpensTheDesignerWithoutNewLoadOrPreviewAndCancelKeepsAll)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenClassInWindow(form, "Demo.PersonForm"), nullptr);
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    TFormDesigner &designer = *form.Design().FormDesigner();
    const QByteArray report = designer.InsertComponent("CFReport", "DesignForm", {250, 120});
    designer.Select({report});
    TObjectInspectorView *inspector = form.Design().InspectorView();
    // Column 1 carries the value and column 0 is the one double-clicked later.
    const QModelIndex data = inspector->Model().IndexOfPath("Data", 1);
    ASSERT_TRUE(data.isValid());
    EXPECT_EQ(data.data().toString(), "(None)");
    EXPECT_EQ(data.data(TPropertyModel::EditorRole).toInt(), int(TPropertyModel::edDialog));
    EXPECT_FALSE(inspector->Model().SetText("Data", QStringLiteral("Typed"))) << "the value is not typed";
    EXPECT_EQ(data.data().toString(), "(None)");
    // A value set beforehand, so that the check after Cancel can tell restoring from resetting to
    // nothing.
    form.Design().ReportDesigner()->Restrictions = frdrDontDeleteObj;

    // Cancel after an edit and a save under a name: the component is as it was.
    bool seen = false, seenName = false;
    WhenShown<TfrDesignerForm>(seen, [&](TfrDesignerForm &d) {
        // These three are off on this route, while saving under a name stays possible.
        for (const char *off : {"actNew", "actOpen", "actPreview"})
            EXPECT_FALSE(d.Action(QString::fromLatin1(off))->isEnabled()) << off;
        EXPECT_TRUE(d.Action("actSave")->isEnabled());
        d.SelectItem(0);
        d.Action("actAddMaster")->trigger();
        WhenShown<TReportsForm>(seenName, [](TReportsForm &list) { TypeReportName(list, "Sales"); });
        d.Action("actSave")->trigger();
        Press(d, QDialogButtonBox::Cancel);
    });
    DoubleClickRow(inspector->Tree(), data.siblingAtColumn(0));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seenName);
    // The component was just inserted and had neither property, so after Cancel both must still be
    // absent, not merely empty, even though the report was named in the designer.
    EXPECT_EQ(designer.Component(report)->Property("ReportForm"), nullptr);
    EXPECT_EQ(designer.Component(report)->Property("Data"), nullptr);
    EXPECT_EQ(form.Design().ReportDesigner()->Restrictions, quint32(frdrDontDeleteObj)) << "restored";

    // OK: Data takes the report's name and ReportForm the report.
    TfrReport designed;
    WhenShown<TfrDesignerForm>(seen, [&](TfrDesignerForm &d) {
        d.SelectItem(0);
        d.Action("actAddTitle")->trigger();
        WhenShown<TReportsForm>(seenName, [](TReportsForm &list) { TypeReportName(list, "Stock"); });
        d.Action("actSaveAs")->trigger();
        designed = d.Report();
        Press(d, QDialogButtonBox::Ok);
    });
    // The index is looked up again because a plain QModelIndex is not meant to be kept across
    // model changes.
    DoubleClickRow(inspector->Tree(), inspector->Model().IndexOfPath("Data", 0));
    ASSERT_TRUE(seen);
    EXPECT_EQ(designer.Component(report)->Property("Data")->Value.StringBytes(), "Stock");
    EXPECT_EQ(designer.Component(report)->Property("ReportForm")->Value.Text, designed.SaveToStream());
    // The inspector's row must follow the component, going from "(None)" to the new name.
    EXPECT_EQ(inspector->Model().IndexOfPath("Data", 1).data().toString(), "Stock");
}
