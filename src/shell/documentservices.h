#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;

// What the CSP area (editors/csp/view, TCSPArea) offers the others: its tabs and the pages it
// lists.
class TCSPService
{
public:
    virtual ~TCSPService() = default;

    // Opens a CSP page's tab on the CSP page.
    virtual void OpenCSP(const QByteArray &url) = 0;
    // Whether a CSP tab is open; saves the active one (which compiles it): its path, none when
    // it was not saved.
    virtual bool CSPTabOpen() const = 0;
    virtual std::optional<QByteArray> SaveActiveCSP() = 0;
    // The CSP files the area lists (none before its tree was read).
    virtual QStringList KnownCSPFiles() const = 0;
    // The page selected in the list or the tree, empty when none is.
    virtual QByteArray SelectedUrl() const = 0;
};

// What the globals area (editors/globals/view, TGlobalsArea) offers the others.
class TGlobalsService
{
public:
    virtual ~TGlobalsService() = default;

    // Shows a global in the viewer on the Globals page.
    virtual void ShowGlobal(const QByteArray &name) = 0;
    // Reads the globals list again.
    virtual void ReloadGlobalList() = 0;
    // The global of the list's current row, the selected rows in list order, and the reference
    // of the viewer's selected node ("^ABC(1,2)"); empty when none.
    virtual QByteArray SelectedGlobal() const = 0;
    virtual QList<QByteArray> SelectedGlobals() const = 0;
    virtual QByteArray SelectedNodeReference() const = 0;
    // An item of the list's (or the viewer's) pop-up, enabled while enabled says so.
    virtual void AddGlobalListItem(QAction *item, const std::function<bool()> &enabled) = 0;
    virtual void AddGlobalNodeItem(QAction *item, const std::function<bool()> &enabled) = 0;
};
