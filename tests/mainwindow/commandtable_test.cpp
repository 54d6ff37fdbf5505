// The page table: on which navigator pages, and with what shown there, each command acts.
#include "shell/commandtable.h"

#include "platform/gui/commandids.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

using P = TNavigatorPage;

// The commands the table names at all.
QList<TCommandId> TableCommands()
{
    // A command named in both kinds of rows appears twice here. That does no harm, as Enabled
    // gathers the names in a set.
    QList<TCommandId> names;
    for (const TCommandTable::TPagesRow &row : TCommandTable::Pages())
        names += row.Commands;
    for (const TCommandTable::TConditionRow &row : TCommandTable::Conditions())
        names += row.Commands;
    return names;
}

// The commands of the table it lets act in that context.
QSet<QString> Enabled(const TCommandContext &context)
{
    // Only commands from the table are asked about. Offers also says yes to commands the table
    // doesn't name, so asking about others would put names into the result that no row accounts
    // for.
    QSet<QString> names;
    for (const TCommandId name : TableCommands())
        if (TCommandTable::Offers(name, context))
            names.insert(name.Name());
    return names;
}

// Keyed by Name(), as in Enabled, so that expected and actual sets can be subtracted and
// intersected directly.
QSet<QString> Set(std::initializer_list<TCommandId> names)
{
    QSet<QString> set;
    for (const TCommandId name : names)
        set.insert(name.Name());
    return set;
}

// What every page but the Object Inspector enables.
const auto kNotInspector = {CommandId::tbOpenProject,     CommandId::miProjectOpen,   CommandId::miSaveAs,
                            CommandId::miImportXML,       CommandId::miProjectImport, CommandId::miExporttoXML,
                            CommandId::miProjectNew,      CommandId::miNewClass,      CommandId::miNewRoutine,
                            CommandId::miNewBasicRoutine, CommandId::mmiNewCSP,       CommandId::miCompileClasses,
                            CommandId::miReconnect};

} // namespace

// Checks the page alone, from both sides: what a page enables must be listed for it, and what is
// listed must be enabled. A command added to a page's row in the table therefore has to be added
// to that page's case here too.
TEST(CommandTable, EachPageEnablesItsRows)
{
    const QSet<QString> common = Set(kNotInspector);
    // Shared by the three pages with a text editor: Classes, Routines and CSP. Project and Globals
    // take only part of it, so they spell out their commands; adding one here changes the
    // expectation for those three pages alone.
    const QSet<QString> editor =
        Set({CommandId::tbNew, CommandId::tbDelete, CommandId::miDelete, CommandId::miSave, CommandId::tbSave,
             CommandId::miSaveAll, CommandId::tbSaveAll, CommandId::miCut, CommandId::miCopy, CommandId::miPaste,
             CommandId::miUndo, CommandId::miApplyChanges, CommandId::miFind, CommandId::miSearchAgain,
             CommandId::miIncrementalSearch, CommandId::miReplace, CommandId::miImportClassDefinition});
    const struct
    {
        const char *name;
        P page;
        // The sets are joined with +, a union, so a command that occurs in two of the parts counts
        // once.
        QSet<QString> enabled;
    } cases[] = {
        {"Classes", P::Classes,
         common + editor
             + Set({CommandId::tbCompile, CommandId::miCompile, CommandId::tbRun, CommandId::miRun,
                    CommandId::tbShowDocumentation, CommandId::miShowDocumentation, CommandId::miImportDFM,
                    CommandId::miExportClassDefinition, CommandId::miNewMethod, CommandId::miNewProperty,
                    CommandId::miNewParameter, CommandId::miNewQuery, CommandId::mmiNewIndex,
                    CommandId::mmiNewForeignKey, CommandId::mmiNewSQLTrigger, CommandId::mmiNewProjection,
                    CommandId::miNewQueryWizard})},
        {"Routines", P::Routines,
         common + editor
             + Set({CommandId::tbCompile, CommandId::miCompile, CommandId::tbRun, CommandId::miRun,
                    CommandId::miCloseRoutine, CommandId::mmiCloseAll})},
        {"CSP", P::CSP,
         common + editor
             + Set({CommandId::tbCompile, CommandId::miCompile, CommandId::tbRun, CommandId::miRun,
                    CommandId::miCloseRoutine, CommandId::mmiCloseAll})},
        {"Project", P::Project,
         common
             + Set({CommandId::tbNew,
                    CommandId::tbDelete,
                    CommandId::miDelete,
                    CommandId::miSave,
                    CommandId::tbSave,
                    CommandId::miSaveAll,
                    CommandId::tbSaveAll,
                    CommandId::tbCompile,
                    CommandId::miCompile,
                    CommandId::tbRun,
                    CommandId::miRun,
                    CommandId::miProjectClose,
                    CommandId::miProjectExport,
                    CommandId::mmiAddclasses,
                    CommandId::mmiNewFolder,
                    CommandId::mmiAddInclude,
                    CommandId::mmiAddRoutine,
                    CommandId::mmiAddGlobal,
                    CommandId::mmiAddCSPpage,
                    CommandId::miProjectSave,
                    CommandId::mmiSaveProjectAs,
                    CommandId::mmiDeleteProjectItem,
                    CommandId::mmiDeleteFolder,
                    CommandId::miExportClassDefinition,
                    CommandId::miExportFormDefinition})},
        {"Globals", P::Globals,
         common
             + Set({CommandId::tbDelete, CommandId::miDelete, CommandId::miIncrementalSearch,
                    CommandId::miImportClassDefinition, CommandId::miFind, CommandId::miSearchAgain})},
        {"Object Inspector", P::ObjectInspector,
         Set({CommandId::tbDelete, CommandId::miDelete, CommandId::miCut, CommandId::miCopy, CommandId::miPaste,
              CommandId::miUndo, CommandId::miAlign, CommandId::miSize, CommandId::miScale, CommandId::miCreationOrder,
              CommandId::miEditTabOrder, CommandId::tbRun, CommandId::miRun, CommandId::miSave, CommandId::tbSave,
              CommandId::miSaveAll, CommandId::tbSaveAll, CommandId::miCompile, CommandId::tbCompile})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the page is set. Commands that depend on the Design tab or an open project, such as
        // miDesignWindow and Project1, are therefore left out of the lists above; the next test
        // turns those flags on.
        TCommandContext context;
        context.Page = c.page;
        const QSet<QString> enabled = Enabled(context);
        // Two differences instead of one comparison: a failure then prints just the surplus or
        // just the missing commands, not two long sets to compare by eye.
        EXPECT_EQ(enabled - c.enabled, QSet<QString>()) << "enabled beyond the table";
        EXPECT_EQ(c.enabled - enabled, QSet<QString>()) << "missing from the table";
    }
    // A command the table does not name acts wherever it has work.
    EXPECT_TRUE(TCommandTable::Offers(CommandId::miOptions, {}));
    // Each command stands in one row of pages at most: two would contradict each other.
    QSet<QString> paged;
    // Only the page rows are checked for repeats. A command may still stand in a page row and in a
    // condition row, which this loop doesn't look at.
    for (const TCommandTable::TPagesRow &row : TCommandTable::Pages())
        for (const TCommandId name : row.Commands) {
            // Looked up before it is inserted; the other way round each name would find itself. A
            // name repeated within one row fails as well.
            EXPECT_FALSE(paged.contains(name.Name())) << name;
            paged.insert(name.Name());
        }
}

TEST(CommandTable, SelectionDecidesDesignProjectAndFormCommands)
{
    // Each case lists just the commands its flags decide, not all that the page enables. Project1,
    // for example, follows the open project even on the Globals page, while mmiSaveProjectAs is
    // refused there and offered on the Project page.
    const struct
    {
        const char *name;
        P page;
        bool design, project;
        QSet<QString> on, off;
    } cases[] = {
        {"form class", P::Classes, true, false, Set({CommandId::miDesignWindow, CommandId::miExportFormDefinition}),
         Set({CommandId::Project1})},
        {"plain class",
         P::Classes,
         false,
         false,
         {},
         Set({CommandId::miDesignWindow, CommandId::miExportFormDefinition})},
        // The design window follows the Design tab on any page; the form export only on Classes.
        {"form, routines page", P::Routines, true, false, Set({CommandId::miDesignWindow}),
         Set({CommandId::miExportFormDefinition})},
        {"project open", P::Globals, false, true, Set({CommandId::Project1}), Set({CommandId::mmiSaveProjectAs})},
        {"project page", P::Project, false, true, Set({CommandId::Project1, CommandId::mmiSaveProjectAs}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCommandContext context;
        context.Page = c.page;
        context.DesignTabVisible = c.design;
        context.ProjectOpen = c.project;
        const QSet<QString> enabled = Enabled(context);
        // What remains of the on set after removing the enabled commands must be nothing, so all
        // of them are offered. The next check is an intersection: none of the off set may be
        // offered. Other enabled commands affect neither.
        EXPECT_EQ(c.on - enabled, QSet<QString>());
        EXPECT_EQ(c.off & enabled, QSet<QString>());
    }
}

TEST(CommandTable, TabsPagesAndViewItems)
{
    // Follows one chain per case: the tab's object name gives the page, and the page gives its
    // View menu item and whether the navigation controls work. Among these six pages only Routines
    // has them enabled.
    const struct
    {
        const char *tab;
        P page;
        QString viewItem;
        bool navigation;
    } cases[] = {
        {"tsClasses", P::Classes, CommandId::Classes1, false},
        {"tsOI", P::ObjectInspector, "", false},
        {"tsGlobals", P::Globals, CommandId::Globals1, false},
        {"tsRoutinesList", P::Routines, CommandId::Routines1, true},
        {"tsProject", P::Project, CommandId::Project1, false},
        {"tsCSPs", P::CSP, CommandId::CSPfiles1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        // PageOfTab returns an optional. An empty one never equals a page, so a tab name the table
        // doesn't know fails here; the two checks below use the expected page, not the returned
        // one.
        ASSERT_EQ(TCommandTable::PageOfTab(c.tab), c.page);
        EXPECT_EQ(TCommandTable::ViewItemOfPage(c.page), c.viewItem);
        EXPECT_EQ(TCommandTable::NavigationControlsEnabled(c.page), c.navigation);
    }
    // An unknown tab gives no page at all rather than falling back to some default, so callers
    // have to test the result before using it.
    EXPECT_FALSE(TCommandTable::PageOfTab("tsNothing").has_value());
}
