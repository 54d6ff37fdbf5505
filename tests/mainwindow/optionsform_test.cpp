// The options dialog and the compile options dialog: every setting shown is read and written,
// the completion delay's positions, the compile flags' texts and the global viewer's values.
#include "support/modalscript.h"
#include "mainform_fixture.h"

#include "editors/lexers/objectscriptlexer.h"
#include "mainwindow/dialogs/compileoptionsform.h"
#include "mainwindow/dialogs/globalviewerlimits.h"
#include "mainwindow/dialogs/optionsform.h"
#include "mainwindow/dialogs/optionsrules.h"
#include "platform/settingsfile.h"

#include "platform/gui/commandids.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

// One row ties a check box to the setting it edits: box is the name given to form.Box, setting and
// section are the key handed to the registry. The options test runs over this table to flip, load,
// toggle and reread each setting, so a new row is covered without further code. Rows with an empty
// section hold settings kept outside the ClassExplorer group.
const struct
{
    const char *box, *setting, *section;
} kBoolSettings[] = {
    {"cbSaveChanges", "SaveChanges", ""},
    {"cbCalculateEmptyLines", "CalculateEmptyLines", ""},
    {"cbShowDatatype", "Datatype", "ClassExplorer"},
    {"cbShowSystem", "System", "ClassExplorer"},
    {"cbShowProject", "Project", "ClassExplorer"},
    {"cbShowTLVCL", "TLVCL", "ClassExplorer"},
    {"cbClearEventLog", "ClearEventLog", ""},
    {"cbGenerateOptimizedInitialization", "GenerateOptimizedInitialization", ""},
    {"cbExportWithoutHeader", "ExportCDLWithoutHeader", ""},
    {"cbEnableCodeInsight", "CodeInsight", ""},
    {"cbEnableCodeComplete", "CodeComplete", ""},
    {"cbEnableParametersHint", "ParametersHint", ""},
    {"cbAutoIndentMode", "AutoIndent", ""},
    {"cbSmartTabs", "SmartTab", ""},
    {"cbTabsToSpaces", "TabsToSpaces", ""},
    {"cbConfirmNodeDelete", "GlobalConfirmNodeDelete", ""},
};

} // namespace

// Checks the two conversions between a stored delay and a slider position, then the parsing of
// numbers typed as text. The expected values fit positions 1 to 5 standing for 500 to 1500 in
// steps of 250.
TEST(OptionsRules, DelayPositionsRoundHalvesToEven)
{
    const struct
    {
        // stored is the delay read from the settings, position the slider stop it lands on, saved
        // the delay that stop writes back. 625 is 2.5 steps of 250 and goes to the even 2, hence
        // 500; 875 is 3.5 steps and goes up to 4, hence 1000; 1125 is 4.5 steps and goes down to
        // 4, again 1000. Values outside the range, such as 0 and 3000, end at the nearest stop.
        int stored, position, saved;
    } cases[] = {{625, 1, 500}, {3000, 5, 1500}, {1000, 3, 1000}, {875, 3, 1000}, {1125, 3, 1000},
                 {250, 1, 500}, {0, 1, 500},     {1250, 4, 1250}, {1500, 5, 1500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(TOptionsRules::DelayPosition(c.stored), c.position);
        EXPECT_EQ(TOptionsRules::DelayOfPosition(TOptionsRules::DelayPosition(c.stored)), c.saved);
    }
    // Text that is no number yields the fallback, while blanks around a number are accepted.
    EXPECT_EQ(TOptionsRules::IntegerOr("abc", 200), 200);
    EXPECT_EQ(TOptionsRules::IntegerOr(" 300 ", 200), 300);
}

// Takes one form through load, edit and OK twice. The first round changes the settings it checks,
// the second changes only the delay, to show what a repeated OK reports.
TEST_F(MainFormTest, OptionsDialogReadsAndWritesEverySettingItShows)
{
    // Every Boolean the other way round from its default, so a box that is not read or not
    // written shows.
    for (const auto &b : kBoolSettings)
        vr.WriteValue(b.setting, !vr.ReadValue(b.setting, b.section).toBool(), b.section);
    vr.WriteValue("FontName", "Mono Test");
    vr.WriteValue("FontSize", "13");
    vr.WriteValue("TabSize", 7);
    vr.WriteValue("GlobalViewerFontName", "Global Test");
    vr.WriteValue("GlobalViewerFontSize", "11");
    // 625 lies between two slider stops, so loading must show position 1 and OK must store 500
    // although nobody moves the slider.
    vr.WriteValue("CodeCompleteTimeOut", 625);
    // The c is the prefix, followed by the flags k and o2; only those two boxes may be checked
    // after loading.
    vr.WriteValue("CompileOptions", "cko2");
    vr.WriteValue("CSPRoot", "http://example:8080/csp/");

    TOptionsForm form(vr);
    // Leaves the first page on purpose, so the check after loading proves that LoadSettings goes
    // back to page 0.
    form.Pages()->setCurrentIndex(3);
    form.LoadSettings();
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    // Every page is one the tab bar shows; there is no hidden colour page.
    QStringList pages;
    for (int i = 0; i < form.Pages()->count(); ++i) {
        EXPECT_TRUE(form.Pages()->isTabVisible(i)) << i;
        pages << form.Pages()->tabText(i);
    }
    EXPECT_FALSE(pages.contains(QStringLiteral("Color")));
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("tsColor")), nullptr);
    for (const auto &b : kBoolSettings) {
        SCOPED_TRACE(b.box);
        // Stops the test before the next line would dereference a box that does not exist.
        ASSERT_NE(form.Box(b.box), nullptr);
        EXPECT_EQ(form.Box(b.box)->isChecked(), vr.ReadValue(b.setting, b.section).toBool());
        EXPECT_FALSE(form.Box(b.box)->text().isEmpty());
    }
    EXPECT_EQ(form.CodeEditorFont().family(), "Mono Test");
    EXPECT_EQ(form.CodeEditorFont().pointSize(), 13);
    EXPECT_EQ(form.GlobalViewerFont().family(), "Global Test");
    EXPECT_EQ(form.TabSizeEdit()->text(), "7");
    EXPECT_EQ(form.DelayTrack()->value(), 1);
    EXPECT_EQ(form.CSPRootEdit()->text(), "http://example:8080/csp/");
    for (const TCompileFlag &flag : TOptionsRules::CompileFlags())
        EXPECT_EQ(form.Box(flag.Box)->isChecked(), QString(flag.Letters) == "k" || QString(flag.Letters) == "o2")
            << flag.Box;

    // Everything flipped and written back.
    for (const auto &b : kBoolSettings)
        form.Box(b.box)->toggle();
    form.TabSizeEdit()->setText("3");
    form.CSPRootEdit()->setText("http://other/");
    form.Box("cbk")->setChecked(false);
    form.Box("cbo2")->setChecked(false);
    form.Box("cba")->setChecked(true);
    form.Box("cbo3")->setChecked(true);
    // Stays empty until the callback runs, which tells a callback that was never called from one
    // called with false and 0.
    std::optional<std::pair<bool, int>> completion;
    form.CodeCompletionChanged = [&](bool automatic, int delay) { completion = {automatic, delay}; };
    // Must be taken before Apply, because Apply writes into the same registry object that is read
    // here.
    const bool datatypeBefore = vr.ReadValue("Datatype", "ClassExplorer").toBool();
    form.Apply();
    EXPECT_TRUE(form.ExplorerOptionsChanged());
    EXPECT_NE(vr.ReadValue("Datatype", "ClassExplorer").toBool(), datatypeBefore);

    // A second registry loaded from storage shows that Apply saved the values and did not just
    // change them in vr.
    TVRegistry reread;
    reread.Load();
    for (const auto &b : kBoolSettings)
        EXPECT_EQ(reread.ReadValue(b.setting, b.section).toBool(), form.Box(b.box)->isChecked()) << b.setting;
    EXPECT_EQ(reread.ReadValue("TabSize").toInt(), 3);
    EXPECT_EQ(reread.ReadValue("CodeCompleteTimeOut").toInt(), 500);
    // k and o2 were cleared, a and o3 checked, so the prefix c is followed by a and o3.
    EXPECT_EQ(reread.ReadValue("CompileOptions").toString(), "cao3");
    EXPECT_EQ(reread.ReadValue("CSPRoot").toString(), "http://other/");
    // The fonts were not touched in the dialog; OK must write them back as they were loaded.
    EXPECT_EQ(reread.ReadValue("FontName").toString(), "Mono Test");
    EXPECT_EQ(reread.ReadValue("GlobalViewerFontName").toString(), "Global Test");
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->first, form.Box("cbEnableCodeComplete")->isChecked());
    EXPECT_EQ(completion->second, 500);
    // Written with the kinds the settings table gives them: a font size is text, a flag 0 or 1.
    auto file = OpenSettingsFile();
    EXPECT_EQ(file->value("FontSize").toString(), "13");
    EXPECT_TRUE(QStringList({"0", "1"}).contains(file->value("SaveChanges").toString()));

    // A second OK with nothing changed reports no explorer change; 3000 goes back as 1500.
    vr.WriteValue("CodeCompleteTimeOut", 3000);
    form.LoadSettings();
    EXPECT_EQ(form.DelayTrack()->value(), 5);
    form.Apply();
    // The first Apply set this to true, so the result must be worked out anew for each OK and not
    // carried over.
    EXPECT_FALSE(form.ExplorerOptionsChanged());
    EXPECT_EQ(vr.ReadValue("CodeCompleteTimeOut").toInt(), 1500);
}

// Both dialogs edit the one CompileOptions text through the same registry, so each must load what
// the other wrote. They differ only in what an empty selection stores.
TEST_F(MainFormTest, CompileFlagDialogsStoreTheirTextsAndAgreeOnThePrefix)
{
    TOptionsForm options(vr);
    TCompileOptionsForm compile(vr);
    // Finds the boxes by object name, which lets it serve both dialogs; each form needs a box for
    // every entry of CompileFlags, since the result is used at once.
    const auto clearAll = [](QWidget &form) {
        for (const TCompileFlag &flag : TOptionsRules::CompileFlags())
            form.findChild<QCheckBox *>(flag.Box)->setChecked(false);
    };
    // Nothing checked: the options dialog stores "c", the compile options dialog the empty text.
    vr.WriteValue("CompileOptions", "u");
    options.LoadSettings();
    clearAll(options);
    options.Apply();
    EXPECT_EQ(vr.ReadValue("CompileOptions").toString(), "c");
    // Apply of the options dialog has just replaced the text, so a set flag is stored again to
    // give the second dialog something to clear.
    vr.WriteValue("CompileOptions", "u");
    compile.LoadSettings();
    EXPECT_TRUE(compile.Box("cbu")->isChecked());
    clearAll(compile);
    compile.Apply();
    EXPECT_EQ(vr.ReadValue("CompileOptions").toString(), "");

    // Flags changed in one dialog show in the other, cleared boxes included; the options
    // dialog's "c" survives the compile options dialog.
    vr.WriteValue("CompileOptions", "cdku");
    compile.LoadSettings();
    compile.Box("cbk")->setChecked(false);
    compile.Box("cbv")->setChecked(true);
    compile.Apply();
    EXPECT_EQ(vr.ReadValue("CompileOptions").toString(), "cduv");
    // Checked by hand so that loading has a box to clear: the stored text no longer holds k, and a
    // load that only sets boxes would leave this one checked.
    options.Box("cbk")->setChecked(true);
    options.LoadSettings();
    EXPECT_FALSE(options.Box("cbk")->isChecked());
    EXPECT_TRUE(options.Box("cbv")->isChecked());
}

// Opens the options dialog twice through the main form's menu command, once ended with OK and once
// with Cancel, and compares the stored limits with the form's own copy of the settings.
TEST_F(MainFormTest, OptionsCommandKeepsTheGlobalViewerValuesAndFont)
{
    TMConnect connection;
    TMainForm form(connection, vr);
    // A fresh profile: no global viewer values stored yet.
    EXPECT_FALSE(OpenSettingsFile()->contains("GlobalViewer/MaxLen"));
    // OK with new values: stored, also without a key there before.
    const auto options = [](QWidget *modal) { return qobject_cast<TOptionsForm *>(modal); };
    {
        // The script has to exist before the command is triggered, because it answers the dialog
        // while trigger is still running. A failed ASSERT inside the step leaves only the step,
        // not the test.
        testsupport::TModalScript user({[&](QWidget *modal) {
            ASSERT_NE(options(modal), nullptr);
            // With nothing stored, the dialog shows the defaults, 40 and 200.
            EXPECT_EQ(options(modal)->FetchEdit()->value(), 40);
            EXPECT_EQ(options(modal)->LenEdit()->value(), 200);
            options(modal)->FetchEdit()->setValue(75);
            options(modal)->LenEdit()->setValue(300);
            testsupport::TModalScript::Button(modal, QStringLiteral("OK"))->click();
        }});
        form.Command(CommandId::miOptions)->trigger();
        // Without this check a dialog that never opened would leave the step's expectations unrun
        // and unnoticed.
        EXPECT_TRUE(user.Done());
    }
    EXPECT_EQ(TGlobalViewerLimits::Read().FetchTimes, 75);
    EXPECT_EQ(TGlobalViewerLimits::Read().MaxLen, 300);
    // The open form must take over the new value as well, not just the settings file.
    EXPECT_EQ(form.EditorSettings().MaxLen, 300);

    // Cancel after choosing the global viewer's font: the font stays applied, the values stay.
    {
        testsupport::TModalScript user({[&](QWidget *modal) {
            ASSERT_NE(options(modal), nullptr);
            // Replaces the font dialog, which would otherwise wait for a user; returning true
            // means the font was accepted.
            options(modal)->ChooseFont = [](QFont &font) {
                font.setFamily("Chosen Font");
                font.setPointSize(15);
                return true;
            };
            EXPECT_EQ(options(modal)->LenEdit()->value(), 300);
            // An edit that Cancel has to drop: 300 from the first round must still be stored
            // afterwards.
            options(modal)->LenEdit()->setValue(10);
            testsupport::TModalScript::Button(modal, QStringLiteral("Change global viewer font"))->click();
            options(modal)->reject();
        }});
        form.Command(CommandId::miOptions)->trigger();
        EXPECT_TRUE(user.Done());
    }
    EXPECT_EQ(form.EditorSettings().GlobalViewerFontName, "Chosen Font");
    EXPECT_EQ(form.EditorSettings().GlobalViewerFontSize, 15);
    EXPECT_EQ(TGlobalViewerLimits::Read().MaxLen, 300);
}

// Stores values before the main form exists, shows the form and checks that its editor settings
// and lexer colours come from them.
TEST_F(MainFormTest, SettingsAppliedAtShowingAreRead)
{
    vr.WriteValue("CodeComplete", false);
    // The form keeps 1750 as stored; the slider's upper end of 1500 applies only when the options
    // dialog saves.
    vr.WriteValue("CodeCompleteTimeOut", 1750);
    vr.WriteValue("GlobalViewerFontName", "Viewer Font");
    // A size that cannot be read as a number makes the form fall back to 10.
    vr.WriteValue("GlobalViewerFontSize", "not a number");
    TGlobalViewerLimits limits;
    limits.FetchTimes = 12;
    limits.MaxLen = 34;
    limits.Write();
    {
        // The block writes the colour out and closes this settings object before the main form
        // reads its settings.
        auto settings = OpenSettingsFile();
        settings->setValue("Color/Comment/Foreground", "#123456");
        settings->sync();
    }
    TMConnect connection;
    TMainForm form(connection, vr);
    form.show();
    ASSERT_TRUE(SpinUntil([&] { return form.isVisible(); }));
    const TMainForm::TEditorSettings &read = form.EditorSettings();
    EXPECT_FALSE(read.CodeComplete);
    EXPECT_EQ(read.CodeCompleteDelay, 1750);
    EXPECT_EQ(read.GlobalViewerFontName, "Viewer Font");
    EXPECT_EQ(read.GlobalViewerFontSize, 10);
    EXPECT_EQ(read.FetchTimes, 12);
    EXPECT_EQ(read.MaxLen, 34);
    ASSERT_NE(form.ObjectScriptLexer(), nullptr);
    EXPECT_EQ(form.ObjectScriptLexer()->color(form.ObjectScriptLexer()->StyleOf("Comment")), QColor("#123456"));
    form.hide();
}

// Follows templates from a store through editing in the dialog to the file, using a second adaptor
// to read back what OK saved.
TEST_F(MainFormTest, TemplatePageEditsAWorkingCopyAndOkSavesIt)
{
    QTemporaryDir dir;
    TCodeInsightAdaptor store(dir.filePath("studio.dci"));
    TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "for", "loop", "for |");
    TCodeInsightAdaptor::AddTemplate(store.CSPTemplates, "csp", "page", "<csp>");
    TOptionsForm form(vr);
    form.LoadSettings();
    form.SetTemplates(&store);

    auto *tree = form.findChild<QTreeWidget *>("lstTemplates");
    auto *language = form.findChild<QComboBox *>("cbCodeInsight");
    auto *name = form.findChild<QLineEdit *>("edtTemplateName");
    auto *code = form.findChild<QPlainTextEdit *>("memTemplateCode");
    ASSERT_TRUE(tree && language && name && code);
    EXPECT_EQ(code->accessibleName(), "Code");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(name->text(), "for");
    EXPECT_EQ(code->toPlainText(), "for |");

    // The enumerators serve as indexes into the language box, so its entries must keep their
    // order. Switching language selects that language's first template.
    language->setCurrentIndex(tlCSP);
    EXPECT_EQ(name->text(), "csp");
    form.DeleteTemplate();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // Deleting the last template leaves nothing to edit, so the name box is disabled.
    EXPECT_FALSE(name->isEnabled());

    language->setCurrentIndex(tlCOS);
    form.AddTemplate();
    name->setText("while");
    // setText does not emit textEdited, which Qt sends only for typing, so the signal is raised by
    // hand to have the list follow the new name.
    emit name->textEdited("while");
    // The leading blanks and the final line break are there to be trimmed; the line break inside
    // the code must survive saving.
    code->setPlainText("  while | {\n}\n");
    EXPECT_EQ(tree->currentItem()->text(0), "while");
    // Nothing reaches the store before OK.
    EXPECT_EQ(store.COSTemplates.size(), 1);
    EXPECT_EQ(store.CSPTemplates.size(), 1);

    form.Apply();
    // Once Apply has saved the working copy, no template change is left pending.
    EXPECT_FALSE(form.TemplatesChanged());
    TCodeInsightAdaptor saved(dir.filePath("studio.dci"));
    ASSERT_TRUE(saved.LoadTemplates());
    ASSERT_EQ(saved.COSTemplates.size(), 2);
    // The new template comes after the existing one, so it is found at index 1.
    EXPECT_EQ(saved.COSTemplates.at(1).Name, "while");
    EXPECT_EQ(saved.COSTemplates.at(1).Code, "while | {\n}");
    // The deletion made under the other language is saved by the same OK, although that language
    // was no longer the one shown.
    EXPECT_TRUE(saved.CSPTemplates.isEmpty());
}
