/*
 * Holds the rules that decide on which navigator page, and in which window state, a command may
 * act, together with the lookups between pages, navigator tabs and View menu items. Offers joins
 * the two rule tables: it tests a command against the page rows first and the condition rows
 * second, and one row that objects is enough to refuse it. The tables are function-local statics,
 * built at the first call and handed out by constant reference, so callers share one copy. The
 * lookups do not depend on the rules, and no method here changes any state.
 */
#include "shell/commandtable.h"

namespace {

using P = TNavigatorPage;
namespace C = CommandId;

// These lists are copied into the rows when Pages() first runs, so they have to be initialised
// before that: a call from another source file's static initialiser could come too early.
const QList<P> kEditorPages = {P::Classes, P::Routines, P::CSP};
const QList<P> kEveryPage = {P::Classes, P::ObjectInspector, P::Globals, P::Routines, P::Project, P::CSP};
const QList<P> kNotInspector = {P::Classes, P::Globals, P::Routines, P::Project, P::CSP};

} // namespace

const QList<TCommandTable::TPagesRow> &TCommandTable::Pages()
{
    // Each row is a limit, not a grant. A command put into two rows would act only on the pages
    // both rows name, so to widen a command's reach, extend its existing row instead of adding a
    // second one.
    static const QList<TPagesRow> rows = {
        {{C::tbNew}, kEditorPages + QList<P>{P::Project}},
        {{C::tbDelete, C::miDelete}, kEveryPage},
        {{C::tbOpenProject, C::miProjectOpen, C::miSaveAs, C::miImportXML, C::miProjectImport, C::miExporttoXML,
          C::miProjectNew, C::miNewClass, C::miNewRoutine, C::miNewBasicRoutine, C::mmiNewCSP, C::miCompileClasses,
          C::miReconnect},
         kNotInspector},
        // The Design page (its navigator page is the Object Inspector) saves and compiles the
        // class whose form it shows; on the CSP page Compile loads and compiles the page shown.
        {{C::miSave, C::tbSave, C::miSaveAll, C::tbSaveAll, C::tbCompile, C::miCompile},
         kEditorPages + QList<P>{P::Project, P::ObjectInspector}},
        {{C::tbShowDocumentation, C::miShowDocumentation, C::miImportDFM, C::miNewMethod, C::miNewProperty,
          C::miNewParameter, C::miNewQuery, C::mmiNewIndex, C::mmiNewForeignKey, C::mmiNewSQLTrigger,
          C::mmiNewProjection, C::miNewQueryWizard},
         {P::Classes}},
        // The definition files take the current class, or the class selected in the project tree
        // (the area decides there).
        {{C::miExportClassDefinition, C::miExportFormDefinition}, {P::Classes, P::Project}},
        // Run has work everywhere but on the Globals page.
        {{C::tbRun, C::miRun}, {P::Classes, P::ObjectInspector, P::Routines, P::Project, P::CSP}},
        {{C::miCloseRoutine, C::mmiCloseAll}, {P::Routines, P::CSP}},
        {{C::miProjectClose, C::miProjectExport, C::mmiAddclasses, C::mmiNewFolder, C::mmiDeleteFolder,
          C::mmiAddInclude, C::mmiAddRoutine, C::mmiAddGlobal, C::mmiAddCSPpage, C::miProjectSave, C::mmiSaveProjectAs,
          C::mmiDeleteProjectItem},
         {P::Project}},
        {{C::miCut, C::miCopy, C::miPaste, C::miUndo}, kEditorPages + QList<P>{P::ObjectInspector}},
        {{C::miApplyChanges, C::miReplace}, kEditorPages},
        // The global viewer's tree is searched too (it has nothing to replace in).
        {{C::miFind, C::miSearchAgain, C::miIncrementalSearch, C::miImportClassDefinition},
         kEditorPages + QList<P>{P::Globals}},
        {{C::miAlign, C::miSize, C::miScale, C::miCreationOrder, C::miEditTabOrder}, {P::ObjectInspector}},
    };
    return rows;
}

const QList<TCommandTable::TConditionRow> &TCommandTable::Conditions()
{
    // A condition is evaluated on whatever page is in front, so one that matters on a single page
    // must hold on the others. The form export shows this: on Classes it needs DesignTabVisible,
    // on Project it holds without it.
    static const QList<TConditionRow> rows = {
        {{C::miDesignWindow}, [](const TCommandContext &c) { return c.DesignTabVisible; }},
        // The form's definition exists only for a class that holds a form (in the project tree
        // the area decides).
        {{C::miExportFormDefinition},
         [](const TCommandContext &c) { return c.Page != P::Classes || c.DesignTabVisible; }},
        {{C::Project1}, [](const TCommandContext &c) { return c.ProjectOpen; }},
    };
    return rows;
}

// For example, miExportFormDefinition on Globals fails at its page row. On Classes it passes that
// row but is refused by its condition while DesignTabVisible is false, and on Project it passes
// both.
bool TCommandTable::Offers(TCommandId command, const TCommandContext &context)
{
    for (const TPagesRow &row : Pages())
        if (row.Commands.contains(command) && !row.Pages.contains(context.Page))
            return false;
    for (const TConditionRow &row : Conditions())
        if (row.Commands.contains(command) && !row.Holds(context))
            return false;
    // A command that no row names also ends here, so a new command is offered everywhere until a
    // row limits it.
    return true;
}

// Offers does not read this group, so a command added to a page row joins it only when it is
// listed here too.
const QList<TCommandId> &TCommandTable::ClassCommandGroup()
{
    static const QList<TCommandId> names = {C::miCopy,
                                            C::miPaste,
                                            C::tbNew,
                                            C::tbSave,
                                            C::tbSaveAll,
                                            C::tbCompile,
                                            C::tbShowDocumentation,
                                            C::tbRun,
                                            C::miNewClass,
                                            C::miSave,
                                            C::miSaveAll,
                                            C::miCompile,
                                            C::miRun,
                                            C::miShowDocumentation,
                                            C::miReconnect,
                                            C::miApplyChanges,
                                            C::miFind,
                                            C::miSearchAgain,
                                            C::miNewProperty,
                                            C::miNewMethod,
                                            C::miNewParameter,
                                            C::miNewQuery,
                                            C::miNewQueryWizard,
                                            C::tbOpenProject,
                                            C::miProjectOpen,
                                            C::miProjectNew,
                                            C::miProjectSave,
                                            C::miProjectClose};
    return names;
}

namespace {
// Each page occurs under exactly one tab name. TabOfPage relies on this, since it searches the
// hash backwards by value and a second name for a page would make its answer arbitrary.
const QHash<QString, TNavigatorPage> &PageTabs()
{
    static const QHash<QString, TNavigatorPage> pages = {
        {"tsClasses", P::Classes},       {"tsOI", P::ObjectInspector}, {"tsGlobals", P::Globals},
        {"tsRoutinesList", P::Routines}, {"tsProject", P::Project},    {"tsCSPs", P::CSP},
    };
    return pages;
}
} // namespace

QString TCommandTable::TabOfPage(TNavigatorPage page) { return PageTabs().key(page); }

std::optional<TNavigatorPage> TCommandTable::PageOfTab(const QString &tabName)
{
    const QHash<QString, TNavigatorPage> &pages = PageTabs();
    const auto it = pages.constFind(tabName);
    // An unknown name must be told apart from a real page: a plain value lookup would return the
    // enum's zero value, which is Classes.
    if (it == pages.constEnd())
        return std::nullopt;
    return *it;
}

// Holds the same five items that ViewItemOfPage can return, so a change to one has to be made in
// the other.
const QList<TCommandId> &TCommandTable::ViewPageItems()
{
    static const QList<TCommandId> names = {C::Project1, C::Classes1, C::Routines1, C::Globals1, C::CSPfiles1};
    return names;
}

QString TCommandTable::ViewItemOfPage(TNavigatorPage page)
{
    // Without a default label, a compiler that checks enum switches can report a page added later
    // but not handled here.
    switch (page) {
    case P::Project:
        return C::Project1;
    case P::Classes:
        return C::Classes1;
    case P::Routines:
        return C::Routines1;
    case P::Globals:
        return C::Globals1;
    case P::CSP:
        return C::CSPfiles1;
    case P::ObjectInspector:
        break;
    }
    return {};
}
