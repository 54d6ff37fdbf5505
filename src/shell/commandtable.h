#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/gui/commandids.h"
#include <optional>

// Which commands of the menus and the main toolbar are available, as a table of rules: the
// navigator page in front and what is chosen there decide. No widgets here: the main window
// applies the answer to its actions by their object names, and the rules are tested alone.

// The navigator's pages.
enum class TNavigatorPage { Classes, ObjectInspector, Globals, Routines, Project, CSP };

// What the window shows besides the page, as far as the rules read it.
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
    // Every command the rules switch off before they switch groups on, by object name (the
    // Replace item is CommandId::miReplace).
    static const QList<TCommandId> &DisabledFirst();
    // The commands the rules set although they are not switched off first.
    static const QList<TCommandId> &SetByRowsOnly();

    // The commands a class that failed to load switches off together (Delete is not among them).
    static const QList<TCommandId> &ClassCommandGroup();

    // The state of every command of DisabledFirst and SetByRowsOnly in that context.
    static QHash<QString, bool> Evaluate(const TCommandContext &context);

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
