/*
 * Builds the helpers around the design surface and ties them to one design host. The constructor
 * hooks the palette and the code designer into the host and the destructor unhooks them, so the
 * host must outlive this object. The palette and inspector views come from the install calls; the
 * menu designer and the object explorer are made on demand and delete themselves when closed.
 * Activating a row in the explorer runs EditComponent, which may open the menu designer.
 */
#include "formdesign/view/designpageparts.h"

#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/menudesigner.h"
#include "formdesign/view/objectexplorer.h"
#include "formdesign/view/objectinspectorview.h"

#include "editors/classexplorer/classexplorer.h"
#include "platform/forms/formclassregistry.h"

#include <QAction>
#include <QLayout>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TDesignPageParts::TDesignPageParts(TDesignerHost &host, TClassExplorer &explorer, TInheritance &inheritance,
                                   TMemberCommands &members, QWidget *window)
    : QObject(window), FHost(host), FWindow(window), FCodeDesigner(explorer, inheritance, members),
      FHelp(explorer.Workspace(), inheritance)
{
    FCodeDesigner.Attach(host);
    host.Palette = &FPalette;
}

TDesignPageParts::~TDesignPageParts()
{
    // Each link is cleared only while it still points at this object's own member; a link that has
    // since been set to something else must stay.
    if (FHost.Palette == &FPalette)
        FHost.Palette = nullptr;
    if (FHost.CodeLink == &FCodeDesigner)
        FHost.CodeLink = nullptr;
}

TComponentPaletteView *TDesignPageParts::InstallPalette(QToolBar *toolbar)
{
    // actions() returns its list by value, so taking actions off the bar inside the loop does not
    // disturb the iteration.
    for (QAction *action : toolbar->actions())
        if (action->objectName() == QLatin1String("tbCategories") || action->objectName() == QLatin1String("tbArrow")) {
            toolbar->removeAction(action);
            action->deleteLater();
        }
    FPaletteView = new TComponentPaletteView(FPalette, toolbar);
    toolbar->addWidget(FPaletteView);
    return FPaletteView;
}

TObjectInspectorView *TDesignPageParts::InstallInspector(QWidget *page)
{
    FInspector = new TObjectInspectorView(FHost, &FCodeDesigner, &FHelp, page);
    QLayout *layout = page->layout();
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(FInspector);
    return FInspector;
}

void TDesignPageParts::DesignPageShown()
{
    // Before InstallPalette there is no view to fill, so only the palette itself is put on its
    // first page.
    if (FPaletteView)
        FPaletteView->FillAndShowFirst();
    else
        FPalette.ShowPage(0);
}

TMenuDesigner *TDesignPageParts::ShowMenuDesigner(const QByteArray &menuName)
{
    // A designer stays with the menu it was made for, so asking for another menu replaces it.
    // Deleting it resets the guarded pointer, which makes the next test create the new one.
    if (FMenuDesigner && FMenuDesigner->MenuName() != menuName)
        delete FMenuDesigner.data();
    if (!FMenuDesigner) {
        FMenuDesigner = new TMenuDesigner(FHost, menuName, FWindow);
        FMenuDesigner->setAttribute(Qt::WA_DeleteOnClose);
    }
    FMenuDesigner->show();
    FMenuDesigner->raise();
    return FMenuDesigner;
}

TObjectExplorer *TDesignPageParts::ShowObjectExplorer()
{
    if (!FObjectExplorer) {
        FObjectExplorer = new TObjectExplorer(FHost, FWindow);
        FObjectExplorer->setAttribute(Qt::WA_DeleteOnClose);
        connect(FObjectExplorer->Tree(), &QTreeWidget::itemActivated, this,
                [this](QTreeWidgetItem *item) { EditComponent(item->data(0, Qt::UserRole).toByteArray()); });
    }
    FObjectExplorer->show();
    FObjectExplorer->raise();
    return FObjectExplorer;
}

bool TDesignPageParts::EditComponent(const QByteArray &name)
{
    // The nearest menu at or above the component.
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    const auto isMenu = [&](const TFormObject &o) {
        return registry.InheritsFrom(o.ClassName, "TMainMenu") || registry.InheritsFrom(o.ClassName, "TPopupMenu");
    };
    QByteArray menu;
    // Depth-first walk that carries down the name of the closest menu passed so far. With an item
    // File1 inside MainMenu1, the search reaches File1 with above set to MainMenu1 and stores that
    // name; a button directly on the form leaves menu empty.
    const std::function<bool(const TFormObject &, const QByteArray &)> find = [&](const TFormObject &o,
                                                                                 const QByteArray &above) {
        const QByteArray here = isMenu(o) ? o.Name : above;
        if (o.Name == name) {
            menu = here;
            return true;
        }
        for (const TFormObject &child : o.Children)
            if (find(child, here))
                return true;
        return false;
    };
    if (name.isEmpty() || !find(FHost.Form(), {}))
        return false;
    // Found, but not within a menu. EditOtherComponent may be unset, which counts as having no
    // editor.
    if (menu.isEmpty()) {
        const TFormObject *component = FHost.Component(name);
        return component && EditOtherComponent && EditOtherComponent(name, component->ClassName);
    }
    TMenuDesigner *designer = ShowMenuDesigner(menu);
    for (QTreeWidgetItemIterator it(designer->Items()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toByteArray() == name)
            designer->Items()->setCurrentItem(*it);
    return true;
}

void TDesignPageParts::HideEditors()
{
    if (FMenuDesigner)
        FMenuDesigner->close();
    if (FObjectExplorer)
        FObjectExplorer->close();
}
