#pragma once

#include "formdesign/codedesigner.h"
#include "formdesign/palette.h"
#include "formdesign/propertyhelp.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QToolBar;
class QWidget;
class TClassExplorer;
class TComponentPaletteView;
class TDesignerHost;
class TInheritance;
class TMemberCommands;
class TMenuDesigner;
class TObjectExplorer;
class TObjectInspectorView;

// What the Design page gets besides its surface: the palette, the object inspector with its
// component list and help, the code designer bridge, the menu designer and the object explorer,
// all over one design host. The main window makes one and places the widgets:
//
//   FDesignParts = new TDesignPageParts(*host, explorer, inheritance, memberCommands, this);
//   FDesignParts->InstallPalette(FPaletteToolbar);      // tlbPallete
//   FDesignParts->InstallInspector(objectInspectorPage); // tsOI
//   on showing the Design page of a form class:  FDesignParts->DesignPageShown();
//   on leaving it:                               FDesignParts->HideEditors();
//   CodeDesigner().DesignPageActive / ShowMethodNode / UndoStateChanged: the window's answers.
class TDesignPageParts : public QObject
{
    Q_OBJECT
public:
    TDesignPageParts(TDesignerHost &host, TClassExplorer &explorer, TInheritance &inheritance,
                     TMemberCommands &members, QWidget *window);
    ~TDesignPageParts() override;

    TComponentPalette &Palette() { return FPalette; }
    TTolvanCodeDesigner &CodeDesigner() { return FCodeDesigner; }
    TPropertyHelp &Help() { return FHelp; }

    // Puts the palette's widgets on the palette tool bar in place of its placeholder actions
    // tbCategories and tbArrow.
    TComponentPaletteView *InstallPalette(QToolBar *toolbar);
    // Fills a page (the navigator's Object Inspector page) with the inspector.
    TObjectInspectorView *InstallInspector(QWidget *page);
    TComponentPaletteView *PaletteView() const { return FPaletteView; }
    TObjectInspectorView *Inspector() const { return FInspector; }

    // The Design page of a form class is shown: the palette offers every category, the first one.
    void DesignPageShown();
    // Opens (or raises) the menu designer of a menu component and the object explorer.
    TMenuDesigner *ShowMenuDesigner(const QByteArray &menuName);
    TObjectExplorer *ShowObjectExplorer();
    // Opens the editor of a component (a double-click on it on the form or in the object
    // explorer): the menu designer for a main or popup menu, or for one of its items with that
    // item chosen. False for a component without one.
    bool EditComponent(const QByteArray &name);
    // The editor of a component the page has none for (a report's designer); false when the
    // component has none either.
    std::function<bool(const QByteArray &name, const QByteArray &className)> EditOtherComponent;
    // Closes the menu designer and the object explorer (leaving the Design page).
    void HideEditors();

private:
    TDesignerHost &FHost;
    QWidget *FWindow;
    TComponentPalette FPalette;
    TTolvanCodeDesigner FCodeDesigner;
    TPropertyHelp FHelp;
    TComponentPaletteView *FPaletteView = nullptr;
    TObjectInspectorView *FInspector = nullptr;
    QPointer<TMenuDesigner> FMenuDesigner;
    QPointer<TObjectExplorer> FObjectExplorer;
};
