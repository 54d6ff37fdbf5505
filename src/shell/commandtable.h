#pragma once

#include "platform/gui/commandids.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// On which navigator pages the commands of the menus and the main toolbar act, as a table: the
// window gives each row to the command registry as the contexts of those commands, and each
// condition as a condition of the command, so that the registry alone says what is enabled. No
// widgets here: the rows are tested alone.

// The navigator's pages.
enum class TNavigatorPage { Classes, ObjectInspector, Globals, Routines, Project, CSP };

// What the window shows besides the page, as far as the conditions read it.
struct TCommandContext
{
    TNavigatorPage Page = TNavigatorPage::Classes;
    // The class editor's Design tab is visible: the current class holds a form.
    bool DesignTabVisible = false;
    // A project is open.
    bool ProjectOpen = false;
};

class TCommandTable
{
public:
    // Commands and the pages they act on; a command no row names acts on every page where it has
    // work.
    struct TPagesRow
    {
        QList<TCommandId> Commands;
        QList<TNavigatorPage> Pages;
    };
    static const QList<TPagesRow> &Pages();
    // What a command needs besides its page: a form's Design tab, an open project.
    struct TConditionRow
    {
        QList<TCommandId> Commands;
        std::function<bool(const TCommandContext &)> Holds;
    };
    static const QList<TConditionRow> &Conditions();
    // Whether the table lets the command act on that page and in that context.
    static bool Offers(TCommandId command, const TCommandContext &context);

    // The commands a class that failed to load switches off together (Delete is not among them).
    static const QList<TCommandId> &ClassCommandGroup();

    // The page of a navigator tab's object name ("tsClasses", "tsOI", "tsGlobals",
    // "tsRoutinesList", "tsProject", "tsCSPs").
    static std::optional<TNavigatorPage> PageOfTab(const QString &tabName);
    // The object name of a page's navigator tab.
    static QString TabOfPage(TNavigatorPage page);

    // The View menu item checked for a page (the Object Inspector has none).
    static QString ViewItemOfPage(TNavigatorPage page);
    static const QList<TCommandId> &ViewPageItems();

    // The navigation toolbar's controls ("Go to" box, "View 'Other'") are live on this page only.
    static bool NavigationControlsEnabled(TNavigatorPage page) { return page == TNavigatorPage::Routines; }
};
