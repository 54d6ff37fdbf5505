// The report designer's dialog: its commands under the restrictions, field insertion sized by the
// field's width, the save and open events, OK and Cancel, and the accessible names of its
// controls and of the preview's.
#include "platform/report/view/frdesigner.h"
#include "platform/report/view/frdesignerform.h"

#include "formdesign/components/clientdataset.h"
#include "formdesign/components/fielddefs.h"
#include "formdesign/unnamedcontrols.h"
#include "listcodec/cachelist.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// One page with an empty master-data band over People, whose two fields have no rows. dataSets
// holds the address of people, so a copied fixture would still point at the data set of the first
// one.
struct DesignerFixture
{
    DesignerFixture()
    {
        people.setObjectName("People");
        for (const char *name : {"Name", "City"}) {
            // Only the name is set. With no width given, GetWidth answers 0, which the insertion
            // test relies on.
            TFFieldDef *def = people.FieldDefs().Add();
            def->FieldName = name;
        }
        // A new report already has one page, so first() is valid here without adding any.
        report.Pages.first().Bands = {{TfrBandType::btMasterData, 24, "People", {}}};
    }
    TClientDataSet people;
    TfrDesigner designer;
    TfrReport report;
    TfrDataSetList dataSets{{"People", &people}};
};

// A missing action fails the check and then counts as disabled, so the caller goes on without
// touching a null pointer.
bool Enabled(const TfrDesignerForm &form, const char *action)
{
    QAction *a = form.Action(QString::fromLatin1(action));
    EXPECT_NE(a, nullptr) << action;
    return a && a->isEnabled();
}

} // namespace

TEST(ReportDesigner, EachRestrictionDisablesItsCommands)
{
    struct Case
    {
        quint32 restrictions;
        QList<const char *> disabled;
    };
    const QList<const char *> all = {"actNew", "actSave", "actSaveAs", "actPreview", "actAddPage", "actAddTitle",
                                     "actAddMaster", "actAddFooter", "actDelete"};
    // The row without restrictions is the control: if a command were disabled there too, finding
    // it disabled in a later row would prove nothing about that row's restriction.
    const Case cases[] = {
        {0, {}},
        {frdrDontCreateReport | frdrDontLoadReport | frdrDontPreviewReport, {"actNew", "actOpen", "actPreview"}},
        {frdrDontSaveReport, {"actSave", "actSaveAs"}},
        {frdrDontCreatePage, {"actAddPage"}},
        {frdrDontCreateObj, {"actAddTitle", "actAddMaster", "actAddFooter", "actAddMemo", "actAddPicture", "actAddLine"}},
        {frdrDontDeleteObj, {"actDelete"}},
    };
    for (const Case &c : cases) {
        // A new fixture and form for each row, so that no state carries over from one set of
        // restrictions to the next.
        DesignerFixture f;
        f.designer.Restrictions = c.restrictions;
        // An empty handler is enough, because the loop reads whether commands are enabled and
        // triggers none of them.
        f.designer.OnLoadReport = [](TfrReport &, QString &, bool &) {};
        TfrDesignerForm form(f.designer, f.report, f.dataSets);
        // Selects the band, so that deleting and adding objects have something to act on.
        // Otherwise those commands could be disabled for a reason other than the restriction.
        form.SelectItem(0, 0);
        for (const char *name : all)
            EXPECT_EQ(Enabled(form, name), !c.disabled.contains(name)) << name << " under " << c.restrictions;
        if (c.disabled.contains("actOpen"))
            EXPECT_FALSE(Enabled(form, "actOpen"));
        else
            EXPECT_TRUE(Enabled(form, "actOpen"));
        if (c.disabled.contains("actAddMemo"))
            EXPECT_FALSE(Enabled(form, "actAddMemo"));
        else
            EXPECT_TRUE(Enabled(form, "actAddMemo"));
    }

    // Objects keep their place, size and text under the matching restrictions.
    DesignerFixture f;
    f.report.Pages.first().Bands.first().Views = {{TfrViewKind::vkMemo, "Memo1", QRect(0, 0, 50, 20), "x"}};
    f.designer.Restrictions = frdrDontMoveObj | frdrDontSizeObj | frdrDontEditObj | frdrDontEditPage;
    TfrDesignerForm form(f.designer, f.report, f.dataSets);
    // The indices are page, band and object. Leaving out the later ones selects the band or the
    // page itself, as the call with a single 0 below does to reach the page width.
    form.SelectItem(0, 0, 0);
    EXPECT_FALSE(form.findChild<QSpinBox *>("seLeft")->isEnabled());
    EXPECT_FALSE(form.findChild<QSpinBox *>("seWidth")->isEnabled());
    // The text is made read-only where the position and size boxes are disabled, so this check
    // asks a different property.
    EXPECT_TRUE(form.findChild<QPlainTextEdit *>("memText")->isReadOnly());
    form.SelectItem(0);
    EXPECT_FALSE(form.findChild<QSpinBox *>("sePageWidth")->isEnabled());
}

TEST(ReportDesigner, AFieldInsertedIntoABandIsLabelledAndSizedAtSixCharacters)
{
    DesignerFixture f;
    TfrDesignerForm form(f.designer, f.report, f.dataSets);
    ASSERT_EQ(form.DataSetTree()->topLevelItemCount(), 1);
    EXPECT_EQ(form.DataSetTree()->topLevelItem(0)->childCount(), 2);
    form.SelectItem(0, 0);
    form.SelectField("People", "City");
    ASSERT_TRUE(Enabled(form, "actInsertField"));
    form.Action("actInsertField")->trigger();
    const QList<TfrView> &views = form.Report().Pages[0].Bands[0].Views;
    // One insertion makes two memos: the first holds the field's name as a label, the second the
    // expression that is replaced by its value.
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views[0].Text, "City");
    EXPECT_EQ(views[1].Text, "[People.\"City\"]");
    // The width comes to 6 * 8 + 4 = 52.
    EXPECT_EQ(views[1].Bounds.width(), 6 * 8 + 4) << "GetWidth 0 means six characters";
    // QRect::right() is left + width - 1, so right() + 1 is the first position past the label. The
    // two memos touch without overlapping.
    EXPECT_EQ(views[1].Bounds.left(), views[0].Bounds.right() + 1);

    // Into a chosen memo the expression goes at the cursor.
    form.SelectItem(0, 0, 0);
    form.SelectField("People", "Name");
    form.Action("actInsertField")->trigger();
    // The cursor of a memo just selected stands at the start of its text, so the expression goes
    // before "City" and no new memo is added.
    EXPECT_EQ(form.Report().Pages[0].Bands[0].Views[0].Text, "[People.\"Name\"]City");
}

TEST(ReportDesigner, SaveAndOpenAskTheOwnerAndOkOrCancelDecideTheReport)
{
    DesignerFixture f;
    QStringList events;
    // name comes in as the report's current name and goes out as the one it was saved under. The
    // event is logged before the change, so the log holds the old name.
    f.designer.OnSaveReport = [&](TfrReport &, QString &name, bool saveAs, bool &saved) {
        events << QStringLiteral("save %1 %2").arg(name).arg(saveAs);
        name = "Sales";
        saved = true;
    };
    TfrReport opened;
    opened.Pages.first().Bands = {{TfrBandType::btReportTitle, 10, {}, {}}};
    // The name travels apart from the report, so the handler has to set both. opened has a title
    // band where the fixture has a master-data band, so a report that was not replaced would show.
    f.designer.OnLoadReport = [&](TfrReport &report, QString &name, bool &ok) {
        events << "open";
        report = opened;
        name = "Stock";
        ok = true;
    };
    const TfrReport before = f.report;
    const auto run = [&](const std::function<void(TfrDesignerForm &)> &work, bool accept) {
        // Design does not return until its dialog closes, so the work is queued first and runs
        // once the dialog's event loop has started. Capturing by reference is fine because the
        // locals live until Design returns.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TfrDesignerForm *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), "Report Designer - " + f.report.Name);
            work(*form);
            auto *box = form->findChild<QDialogButtonBox *>();
            box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        // True after OK and false after Cancel. Whether anything was saved in between does not
        // matter.
        return f.designer.Design(f.report, f.dataSets);
    };
    // Cancel after an edit and a save: the report is as it was.
    EXPECT_FALSE(run([](TfrDesignerForm &form) {
        form.SelectItem(0, 0);
        form.Action("actAddMemo")->trigger();
        form.Action("actSave")->trigger();
        // The open form takes over the saved name at once, while the caller's report gets it only
        // on OK.
        EXPECT_EQ(form.windowTitle(), "Report Designer - Sales");
    }, false));
    EXPECT_EQ(f.report, before);
    // Checked apart, because comparing two reports leaves their names out. The last dialog shows
    // the same: the report equals opened although the one is called Stock.
    EXPECT_EQ(f.report.Name, TfrReport::DefaultName());
    // OK keeps the edits and the saved name.
    EXPECT_TRUE(run([](TfrDesignerForm &form) {
        form.SelectItem(0, 0);
        form.Action("actAddLine")->trigger();
        form.Action("actSaveAs")->trigger();
    }, true));
    EXPECT_EQ(f.report.Name, "Sales");
    // Just the line is there. A count of two would mean that the memo of the cancelled dialog had
    // leaked into the report.
    ASSERT_EQ(f.report.ViewCount(), 1);
    EXPECT_EQ(f.report.Pages[0].Bands[0].Views[0].Kind, TfrViewKind::vkLine);
    // Open replaces the report and its name.
    EXPECT_TRUE(run([](TfrDesignerForm &form) { form.Action("actOpen")->trigger(); }, true));
    EXPECT_EQ(f.report, opened);
    EXPECT_EQ(f.report.Name, "Stock");
    // The second save starts from Untitled again, since the cancelled dialog did not keep Sales.
    // arg writes the saveAs flag as 0 or 1.
    EXPECT_EQ(events, (QStringList{"save Untitled 0", "save Untitled 1", "open"}));
}

TEST(ReportDesigner, EveryControlOfTheDesignerAndThePreviewHasAnAccessibleName)
{
    DesignerFixture f;
    f.report.Pages.first().Bands.first().Views = {{TfrViewKind::vkMemo, "Memo1", QRect(0, 0, 50, 20), "x"}};
    TfrDesignerForm form(f.designer, f.report, f.dataSets);
    // Built straight from one blank prepared page, so no engine or data set is needed to look at
    // the preview's controls.
    TfrPreviewForm preview({TfrPreparedPage{QSize(100, 100), {}}}, "x");
    // The page, the band and the memo each show their own fields.
    for (const auto &[band, view] : {std::pair{-1, -1}, {0, -1}, {0, 0}}) {
        form.SelectItem(0, band, view);
        // An empty list means that every control has a name. The indices in the message tell which
        // selection failed, -1 standing for none.
        EXPECT_EQ(Unnamed(&form), QStringList()) << band << view;
    }
    EXPECT_EQ(Unnamed(&preview), QStringList());
}

TEST(ReportDesigner, PreviewRunsTheReportOverTheFormsDataSets)
{
    DesignerFixture f;
    // Values follow the order in which the fields were defined, Name and then City, so the city of
    // this row is Oslo.
    f.people.AddRow(TCacheList::Build({"Ann", "Oslo"}));
    f.report.Pages.first().Bands.first().Views = {{TfrViewKind::vkMemo, "Memo1", QRect(0, 0, 100, 20), "[People.\"City\"]"}};
    TfrDesignerForm form(f.designer, f.report, f.dataSets);
    // The checks sit in a callback. Without this flag the test would pass even if the preview
    // never opened and none of them ran.
    bool seen = false;
    // Queued before the command is triggered, because the preview is modal and trigger() returns
    // only after the reject() at the end of this callback.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<TfrPreviewForm *>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        seen = true;
        ASSERT_EQ(preview->Pages().size(), 1);
        ASSERT_EQ(preview->Pages()[0].Objects.size(), 1);
        EXPECT_EQ(preview->Pages()[0].Objects[0].Text, "Oslo");
        EXPECT_EQ(preview->findChild<QLabel *>("lblPage")->text(), "Page 1 of 1");
        EXPECT_FALSE(preview->PageView()->pixmap().isNull());
        preview->reject();
    });
    form.Action("actPreview")->trigger();
    EXPECT_TRUE(seen);
}
