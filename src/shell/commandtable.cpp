#include "shell/commandtable.h"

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
        {{"tbNew"}, [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::Project; }},
        {{"tbDelete", "miDelete"},
         [](const TCommandContext &c) {
             return EditorPage(c.Page) || c.Page == P::Project || c.Page == P::ObjectInspector || c.Page == P::Globals;
         }},
        {{"tbOpenProject", "miProjectOpen", "miSaveAs", "miImportXML", "miProjectImport", "miExporttoXML",
          "miProjectNew", "miNewClass", "miNewRoutine", "miNewBasicRoutine", "mmiNewCSP", "miCompileClasses",
          "miReconnect"},
         [](const TCommandContext &c) { return c.Page != P::ObjectInspector; }},
        // The Design page (its navigator page is the Object Inspector) saves and compiles the
        // class whose form it shows.
        {{"miSave", "tbSave", "miSaveAll", "tbSaveAll"},
         [](const TCommandContext &c) {
             return EditorPage(c.Page) || c.Page == P::Project || c.Page == P::ObjectInspector;
         }},
        // On the CSP page Compile loads and compiles the page shown.
        {{"tbCompile", "miCompile"},
         [](const TCommandContext &c) {
             return EditorPage(c.Page) || c.Page == P::Project || c.Page == P::ObjectInspector;
         }},
        {{"tbShowDocumentation", "miShowDocumentation", "miImportDFM", "miNewMethod",
          "miNewProperty", "miNewParameter", "miNewQuery", "mmiNewIndex", "mmiNewForeignKey", "mmiNewSQLTrigger",
          "mmiNewProjection", "miNewQueryWizard"},
         [](const TCommandContext &c) { return c.Page == P::Classes; }},
        {{"miDesignWindow"}, [](const TCommandContext &c) { return c.DesignTabVisible; }},
        // The definition files take the current class, or the class selected in the project tree
        // (the area decides there); the form's definition exists only for a class that holds a form.
        {{"miExportClassDefinition"},
         [](const TCommandContext &c) { return c.Page == P::Classes || c.Page == P::Project; }},
        {{"miExportFormDefinition"},
         [](const TCommandContext &c) { return (c.Page == P::Classes && c.DesignTabVisible) || c.Page == P::Project; }},
        // Run has work everywhere but on the Globals page.
        {{"tbRun", "miRun"}, [](const TCommandContext &c) { return c.Page != P::Globals; }},
        {{"miCloseRoutine", "mmiCloseAll"},
         [](const TCommandContext &c) { return c.Page == P::Routines || c.Page == P::CSP; }},
        {{"miProjectClose", "miProjectExport", "mmiAddclasses", "mmiNewFolder", "mmiAddInclude", "mmiAddRoutine",
          "mmiAddGlobal", "mmiAddCSPpage", "miProjectSave", "mmiSaveProjectAs", "mmiDeleteProjectItem"},
         [](const TCommandContext &c) { return c.Page == P::Project; }},
        {{"miCut", "miCopy", "miPaste", "miUndo"},
         [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::ObjectInspector; }},
        {{"miApplyChanges"}, [](const TCommandContext &c) { return EditorPage(c.Page); }},
        // The global viewer's tree is searched too.
        {{"miFind", "miSearchAgain"},
         [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::Globals; }},
        {{"miAlign", "miSize", "miScale", "miCreationOrder", "miEditTabOrder"},
         [](const TCommandContext &c) { return c.Page == P::ObjectInspector; }},
        {{"miIncrementalSearch", "miImportClassDefinition"},
         [](const TCommandContext &c) { return EditorPage(c.Page) || c.Page == P::Globals; }},
        // The global viewer has nothing to replace in.
        {{"miReplace"}, [](const TCommandContext &c) { return EditorPage(c.Page); }},
        {{"Project1"}, [](const TCommandContext &c) { return c.ProjectOpen; }},
    };
    return rules;
}

} // namespace

const QStringList &TCommandTable::DisabledFirst()
{
    static const QStringList names = {
        "miProjectNew",
        "miNewClass",
        "miNewRoutine",
        "miNewBasicRoutine",
        "mmiNewCSP",
        "miSave",
        "miSaveAs",
        "mmiSaveProjectAs",
        "miSaveAll",
        "miCloseRoutine",
        "mmiCloseAll",
        "miProjectClose",
        "miImportXML",
        "miImportClassDefinition",
        "miImportDFM",
        "miProjectImport",
        "miProjectExport",
        "miExporttoXML",
        "miExportClassDefinition",
        "miExportFormDefinition",
        "miReconnect",
        "miUndo",
        "miApplyChanges",
        "miCut",
        "miCopy",
        "miPaste",
        "miDelete",
        "miAlign",
        "miSize",
        "miScale",
        "miCreationOrder",
        "miEditTabOrder",
        "miFind",
        "miSearchAgain",
        "miIncrementalSearch",
        "miReplace",
        "Project1",
        "mmiAddclasses",
        "mmiNewFolder",
        "mmiAddInclude",
        "mmiAddRoutine",
        "mmiAddGlobal",
        "mmiAddCSPpage",
        "miProjectSave",
        "mmiDeleteProjectItem",
        "mmiDeleteFolder",
        "miNewMethod",
        "miNewProperty",
        "miNewParameter",
        "miNewQuery",
        "mmiNewIndex",
        "mmiNewForeignKey",
        "mmiNewSQLTrigger",
        "mmiNewProjection",
        "miNewQueryWizard",
        "miShowDocumentation",
        "miRun",
        "miCompile",
        "miCompileClasses",
        "tbNew",
        "tbDelete",
        "tbOpenProject",
        "tbSave",
        "tbSaveAll",
        "tbCompile",
        "tbShowDocumentation",
        "tbRun",
    };
    return names;
}

const QStringList &TCommandTable::ClassCommandGroup()
{
    static const QStringList names = {
        "miCopy",           "miPaste",       "tbNew",          "tbSave",        "tbSaveAll",    "tbCompile",
        "tbShowDocumentation", "tbRun",      "miNewClass",     "miSave",        "miSaveAll",    "miCompile",
        "miRun",            "miShowDocumentation", "miReconnect", "miApplyChanges", "miFind",     "miSearchAgain",
        "miNewProperty",    "miNewMethod",   "miNewParameter", "miNewQuery",    "miNewQueryWizard", "tbOpenProject",
        "miProjectOpen",    "miProjectNew",  "miProjectSave",  "miProjectClose",
    };
    return names;
}

const QStringList &TCommandTable::SetByRowsOnly()
{
    static const QStringList names = {"miProjectOpen", "miDesignWindow"};
    return names;
}

QHash<QString, bool> TCommandTable::Evaluate(const TCommandContext &context)
{
    QHash<QString, bool> states;
    for (const QString &name : DisabledFirst())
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

const QStringList &TCommandTable::ViewPageItems()
{
    static const QStringList names = {"Project1", "Classes1", "Routines1", "Globals1", "CSPfiles1"};
    return names;
}

QString TCommandTable::ViewItemOfPage(TNavigatorPage page)
{
    switch (page) {
    case P::Project:
        return QStringLiteral("Project1");
    case P::Classes:
        return QStringLiteral("Classes1");
    case P::Routines:
        return QStringLiteral("Routines1");
    case P::Globals:
        return QStringLiteral("Globals1");
    case P::CSP:
        return QStringLiteral("CSPfiles1");
    case P::ObjectInspector:
        break;
    }
    return {};
}
