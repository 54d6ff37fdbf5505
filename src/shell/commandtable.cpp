#include "shell/commandtable.h"

#include "platform/gui/commandids.h"
#include <functional>

namespace {

using P = TNavigatorPage;

bool EditorPage(P page) { return page == P::Classes || page == P::Routines || page == P::CSP; }

struct TRule
{
    QStringList Commands;
    std::function<bool(const TCommandContext &)> Enabled;
};

const QList<TRule> &Rules()
{
    static const QList<TRule> rules = {
        {{CommandId::tbNew}, [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::Project; }},
        {{CommandId::tbDelete, CommandId::miDelete},
         [](const TCommandContext &c) {
             return EditorPage(c.Page) || c.Page == P::Project || c.Page == P::ObjectInspector || c.Page == P::Globals;
         }},
        {{CommandId::tbOpenProject, CommandId::miProjectOpen, CommandId::miSaveAs, CommandId::miImportXML,
          CommandId::miProjectImport, CommandId::miExporttoXML, CommandId::miProjectNew, CommandId::miNewClass,
          CommandId::miNewRoutine, CommandId::miNewBasicRoutine, CommandId::mmiNewCSP, CommandId::miCompileClasses,
          CommandId::miReconnect},
         [](const TCommandContext &c) { return c.Page != P::ObjectInspector; }},
        // The Design page (its navigator page is the Object Inspector) saves and compiles the
        // class whose form it shows.
        {{CommandId::miSave, CommandId::tbSave, CommandId::miSaveAll, CommandId::tbSaveAll},
         [](const TCommandContext &c) {
             return EditorPage(c.Page) || c.Page == P::Project || c.Page == P::ObjectInspector;
         }},
        // On the CSP page Compile loads and compiles the page shown.
        {{CommandId::tbCompile, CommandId::miCompile},
         [](const TCommandContext &c) {
             return EditorPage(c.Page) || c.Page == P::Project || c.Page == P::ObjectInspector;
         }},
        {{CommandId::tbShowDocumentation, CommandId::miShowDocumentation, CommandId::miImportDFM,
          CommandId::miNewMethod, CommandId::miNewProperty, CommandId::miNewParameter, CommandId::miNewQuery,
          CommandId::mmiNewIndex, CommandId::mmiNewForeignKey, CommandId::mmiNewSQLTrigger, CommandId::mmiNewProjection,
          CommandId::miNewQueryWizard},
         [](const TCommandContext &c) { return c.Page == P::Classes; }},
        {{CommandId::miDesignWindow}, [](const TCommandContext &c) { return c.DesignTabVisible; }},
        // The definition files take the current class, or the class selected in the project tree
        // (the area decides there); the form's definition exists only for a class that holds a form.
        {{CommandId::miExportClassDefinition},
         [](const TCommandContext &c) { return c.Page == P::Classes || c.Page == P::Project; }},
        {{CommandId::miExportFormDefinition},
         [](const TCommandContext &c) { return (c.Page == P::Classes && c.DesignTabVisible) || c.Page == P::Project; }},
        // Run has work everywhere but on the Globals page.
        {{CommandId::tbRun, CommandId::miRun}, [](const TCommandContext &c) { return c.Page != P::Globals; }},
        {{CommandId::miCloseRoutine, CommandId::mmiCloseAll},
         [](const TCommandContext &c) { return c.Page == P::Routines || c.Page == P::CSP; }},
        {{CommandId::miProjectClose, CommandId::miProjectExport, CommandId::mmiAddclasses, CommandId::mmiNewFolder,
          CommandId::mmiAddInclude, CommandId::mmiAddRoutine, CommandId::mmiAddGlobal, CommandId::mmiAddCSPpage,
          CommandId::miProjectSave, CommandId::mmiSaveProjectAs, CommandId::mmiDeleteProjectItem},
         [](const TCommandContext &c) { return c.Page == P::Project; }},
        {{CommandId::miCut, CommandId::miCopy, CommandId::miPaste, CommandId::miUndo},
         [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::ObjectInspector; }},
        {{CommandId::miApplyChanges}, [](const TCommandContext &c) { return EditorPage(c.Page); }},
        // The global viewer's tree is searched too.
        {{CommandId::miFind, CommandId::miSearchAgain},
         [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::Globals; }},
        {{CommandId::miAlign, CommandId::miSize, CommandId::miScale, CommandId::miCreationOrder,
          CommandId::miEditTabOrder},
         [](const TCommandContext &c) { return c.Page == P::ObjectInspector; }},
        {{CommandId::miIncrementalSearch, CommandId::miImportClassDefinition},
         [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::Globals; }},
        // The global viewer has nothing to replace in.
        {{CommandId::miReplace}, [](const TCommandContext &c) { return EditorPage(c.Page); }},
        {{CommandId::Project1}, [](const TCommandContext &c) { return c.ProjectOpen; }},
    };
    return rules;
}

} // namespace

const QList<TCommandId> &TCommandTable::DisabledFirst()
{
    static const QList<TCommandId> names = {
        CommandId::miProjectNew,
        CommandId::miNewClass,
        CommandId::miNewRoutine,
        CommandId::miNewBasicRoutine,
        CommandId::mmiNewCSP,
        CommandId::miSave,
        CommandId::miSaveAs,
        CommandId::mmiSaveProjectAs,
        CommandId::miSaveAll,
        CommandId::miCloseRoutine,
        CommandId::mmiCloseAll,
        CommandId::miProjectClose,
        CommandId::miImportXML,
        CommandId::miImportClassDefinition,
        CommandId::miImportDFM,
        CommandId::miProjectImport,
        CommandId::miProjectExport,
        CommandId::miExporttoXML,
        CommandId::miExportClassDefinition,
        CommandId::miExportFormDefinition,
        CommandId::miReconnect,
        CommandId::miUndo,
        CommandId::miApplyChanges,
        CommandId::miCut,
        CommandId::miCopy,
        CommandId::miPaste,
        CommandId::miDelete,
        CommandId::miAlign,
        CommandId::miSize,
        CommandId::miScale,
        CommandId::miCreationOrder,
        CommandId::miEditTabOrder,
        CommandId::miFind,
        CommandId::miSearchAgain,
        CommandId::miIncrementalSearch,
        CommandId::miReplace,
        CommandId::Project1,
        CommandId::mmiAddclasses,
        CommandId::mmiNewFolder,
        CommandId::mmiAddInclude,
        CommandId::mmiAddRoutine,
        CommandId::mmiAddGlobal,
        CommandId::mmiAddCSPpage,
        CommandId::miProjectSave,
        CommandId::mmiDeleteProjectItem,
        CommandId::mmiDeleteFolder,
        CommandId::miNewMethod,
        CommandId::miNewProperty,
        CommandId::miNewParameter,
        CommandId::miNewQuery,
        CommandId::mmiNewIndex,
        CommandId::mmiNewForeignKey,
        CommandId::mmiNewSQLTrigger,
        CommandId::mmiNewProjection,
        CommandId::miNewQueryWizard,
        CommandId::miShowDocumentation,
        CommandId::miRun,
        CommandId::miCompile,
        CommandId::miCompileClasses,
        CommandId::tbNew,
        CommandId::tbDelete,
        CommandId::tbOpenProject,
        CommandId::tbSave,
        CommandId::tbSaveAll,
        CommandId::tbCompile,
        CommandId::tbShowDocumentation,
        CommandId::tbRun,
    };
    return names;
}

const QList<TCommandId> &TCommandTable::ClassCommandGroup()
{
    static const QList<TCommandId> names = {
        CommandId::miCopy,
        CommandId::miPaste,
        CommandId::tbNew,
        CommandId::tbSave,
        CommandId::tbSaveAll,
        CommandId::tbCompile,
        CommandId::tbShowDocumentation,
        CommandId::tbRun,
        CommandId::miNewClass,
        CommandId::miSave,
        CommandId::miSaveAll,
        CommandId::miCompile,
        CommandId::miRun,
        CommandId::miShowDocumentation,
        CommandId::miReconnect,
        CommandId::miApplyChanges,
        CommandId::miFind,
        CommandId::miSearchAgain,
        CommandId::miNewProperty,
        CommandId::miNewMethod,
        CommandId::miNewParameter,
        CommandId::miNewQuery,
        CommandId::miNewQueryWizard,
        CommandId::tbOpenProject,
        CommandId::miProjectOpen,
        CommandId::miProjectNew,
        CommandId::miProjectSave,
        CommandId::miProjectClose,
    };
    return names;
}

const QList<TCommandId> &TCommandTable::SetByRowsOnly()
{
    static const QList<TCommandId> names = {CommandId::miProjectOpen, CommandId::miDesignWindow};
    return names;
}

QHash<QString, bool> TCommandTable::Evaluate(const TCommandContext &context)
{
    QHash<QString, bool> states;
    for (const TCommandId name : DisabledFirst())
        states.insert(name, false);
    for (const TRule &rule : Rules())
        for (const QString &name : rule.Commands)
            states.insert(name, rule.Enabled(context));
    return states;
}

namespace {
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
    if (it == pages.constEnd())
        return std::nullopt;
    return *it;
}

const QList<TCommandId> &TCommandTable::ViewPageItems()
{
    static const QList<TCommandId> names = {CommandId::Project1, CommandId::Classes1, CommandId::Routines1,
                                            CommandId::Globals1, CommandId::CSPfiles1};
    return names;
}

QString TCommandTable::ViewItemOfPage(TNavigatorPage page)
{
    switch (page) {
    case P::Project:
        return CommandId::Project1;
    case P::Classes:
        return CommandId::Classes1;
    case P::Routines:
        return CommandId::Routines1;
    case P::Globals:
        return CommandId::Globals1;
    case P::CSP:
        return CommandId::CSPfiles1;
    case P::ObjectInspector:
        break;
    }
    return {};
}
