// The enabling rules as a table: which commands each navigator page and selection enables.
#include "shell/commandtable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using P = TNavigatorPage;

QSet<QString> Enabled(const TCommandContext &context)
{
    QSet<QString> names;
    const QHash<QString, bool> states = TCommandTable::Evaluate(context);
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        if (it.value())
            names.insert(it.key());
    return names;
}

QSet<QString> Set(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// What every page but the Object Inspector enables.
const auto kNotInspector = {"tbOpenProject", "miProjectOpen",    "miSaveAs",   "miImportXML",  "miProjectImport",
                            "miExporttoXML", "miProjectNew",     "miNewClass", "miNewRoutine", "miNewBasicRoutine",
                            "mmiNewCSP",     "miCompileClasses", "miReconnect"};

} // namespace

TEST(CommandTable, EachPageEnablesItsRows)
{
    const QSet<QString> common = Set(kNotInspector);
    const QSet<QString> editor = Set({"tbNew", "tbDelete", "miDelete", "miSave", "tbSave", "miSaveAll", "tbSaveAll",
                                      "miCut", "miCopy", "miPaste", "miUndo", "miApplyChanges", "miFind",
                                      "miSearchAgain", "miIncrementalSearch", "miReplace", "miImportClassDefinition"});
    const struct
    {
        const char *name;
        P page;
        QSet<QString> enabled;
    } cases[] = {
        {"Classes", P::Classes,
         common + editor
             + Set({"tbCompile", "miCompile", "tbRun", "miRun", "tbShowDocumentation", "miShowDocumentation",
                    "miImportDFM", "miExportClassDefinition", "miNewMethod", "miNewProperty", "miNewParameter",
                    "miNewQuery", "mmiNewIndex", "mmiNewForeignKey", "mmiNewSQLTrigger", "mmiNewProjection",
                    "miNewQueryWizard"})},
        {"Routines", P::Routines,
         common + editor + Set({"tbCompile", "miCompile", "tbRun", "miRun", "miCloseRoutine", "mmiCloseAll"})},
        {"CSP", P::CSP, common + editor + Set({"tbCompile", "miCompile", "tbRun", "miRun", "miCloseRoutine", "mmiCloseAll"})},
        {"Project", P::Project,
         common
             + Set({"tbNew",
                    "tbDelete",
                    "miDelete",
                    "miSave",
                    "tbSave",
                    "miSaveAll",
                    "tbSaveAll",
                    "tbCompile",
                    "miCompile",
                    "tbRun",
                    "miRun",
                    "miProjectClose",
                    "miProjectExport",
                    "mmiAddclasses",
                    "mmiNewFolder",
                    "mmiAddInclude",
                    "mmiAddRoutine",
                    "mmiAddGlobal",
                    "mmiAddCSPpage",
                    "miProjectSave",
                    "mmiSaveProjectAs",
                    "mmiDeleteProjectItem",
                    "miExportClassDefinition",
                    "miExportFormDefinition"})},
        {"Globals", P::Globals,
         common
             + Set({"tbDelete", "miDelete", "miIncrementalSearch", "miImportClassDefinition", "miFind",
                    "miSearchAgain"})},
        {"Object Inspector", P::ObjectInspector,
         Set({"tbDelete", "miDelete", "miCut", "miCopy", "miPaste", "miUndo", "miAlign", "miSize", "miScale",
              "miCreationOrder", "miEditTabOrder", "tbRun", "miRun", "miSave", "tbSave", "miSaveAll", "tbSaveAll",
              "miCompile", "tbCompile"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCommandContext context;
        context.Page = c.page;
        const QSet<QString> enabled = Enabled(context);
        EXPECT_EQ(enabled - c.enabled, QSet<QString>()) << "enabled beyond the table";
        EXPECT_EQ(c.enabled - enabled, QSet<QString>()) << "missing from the table";
        // Every command switched off first has a state, and the folder deletion waits for the
        // project tree's selection.
        const QHash<QString, bool> states = TCommandTable::Evaluate(context);
        for (const QString &name : TCommandTable::DisabledFirst())
            EXPECT_TRUE(states.contains(name)) << name.toStdString();
        EXPECT_FALSE(states.value("mmiDeleteFolder"));
    }
    EXPECT_EQ(TCommandTable::DisabledFirst().size(), 67);
}

TEST(CommandTable, SelectionDecidesDesignProjectAndFormCommands)
{
    const struct
    {
        const char *name;
        P page;
        bool design, project;
        QSet<QString> on, off;
    } cases[] = {
        {"form class", P::Classes, true, false, Set({"miDesignWindow", "miExportFormDefinition"}), Set({"Project1"})},
        {"plain class", P::Classes, false, false, {}, Set({"miDesignWindow", "miExportFormDefinition"})},
        // The design window follows the Design tab on any page; the form export only on Classes.
        {"form, routines page", P::Routines, true, false, Set({"miDesignWindow"}), Set({"miExportFormDefinition"})},
        {"project open", P::Globals, false, true, Set({"Project1"}), Set({"mmiSaveProjectAs"})},
        {"project page", P::Project, false, true, Set({"Project1", "mmiSaveProjectAs"}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCommandContext context;
        context.Page = c.page;
        context.DesignTabVisible = c.design;
        context.ProjectOpen = c.project;
        const QSet<QString> enabled = Enabled(context);
        EXPECT_EQ(c.on - enabled, QSet<QString>());
        EXPECT_EQ(c.off & enabled, QSet<QString>());
    }
}

TEST(CommandTable, TabsPagesAndViewItems)
{
    const struct
    {
        const char *tab;
        P page;
        const char *viewItem;
        bool navigation;
    } cases[] = {
        {"tsClasses", P::Classes, "Classes1", false}, {"tsOI", P::ObjectInspector, "", false},
        {"tsGlobals", P::Globals, "Globals1", false}, {"tsRoutinesList", P::Routines, "Routines1", true},
        {"tsProject", P::Project, "Project1", false}, {"tsCSPs", P::CSP, "CSPfiles1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_EQ(TCommandTable::PageOfTab(c.tab), c.page);
        EXPECT_EQ(TCommandTable::ViewItemOfPage(c.page), c.viewItem);
        EXPECT_EQ(TCommandTable::NavigationControlsEnabled(c.page), c.navigation);
    }
    EXPECT_FALSE(TCommandTable::PageOfTab("tsNothing").has_value());
}
