// The Design page's parts placed as the main window places them, used as a newcomer does:
// choose CEdit on the palette, insert, see the class's new property, make a handler from the
// Events tab.
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designpageparts.h"
#include "formdesign/view/menudesigner.h"
#include "formdesign/view/objectexplorer.h"
#include "formdesign/view/objectinspectorview.h"

#include "classexplorer/members_fixture.h"
#include "formdesign/rowclicks.h"
#include "support/designtesthost.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/membercommands.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace testsupport;

TEST_F(InheritanceDevServer, DesignPagePartsInstallAndWorkTogether)
{
    TCacheClass *form = SelectClass("Demo.PersonForm");
    ASSERT_NE(form, nullptr);
    DesignTestHost host;
    TMemberCommands members{explorer, inheritance, notes};
    QWidget window;
    auto *toolbar = new QToolBar(&window);
    // The toolbar starts out with named placeholder actions, as the main window supplies it; the
    // palette finds its places by these object names.
    toolbar->addAction(QStringLiteral("Components categories"))->setObjectName(QStringLiteral("tbCategories"));
    toolbar->addAction(QString())->setObjectName(QStringLiteral("tbArrow"));
    auto *page = new QWidget(&window);
    TDesignPageParts parts(host, explorer, inheritance, members, &window);
    // Constructing the parts is enough to connect them to the host, before any of them is
    // installed in a window.
    EXPECT_EQ(host.Palette, &parts.Palette());
    EXPECT_EQ(host.CodeLink, &parts.CodeDesigner());

    TComponentPaletteView *palette = parts.InstallPalette(toolbar);
    for (QAction *a : toolbar->actions())
        EXPECT_NE(a->objectName(), "tbCategories") << "the placeholder gives way";
    TObjectInspectorView *inspector = parts.InstallInspector(page);
    EXPECT_EQ(inspector->parentWidget(), page);
    // The mouse clicks below go to real positions, so the window, toolbar and page need a size and
    // have to be shown first.
    window.resize(800, 600);
    toolbar->resize(780, 32);
    page->setGeometry(0, 40, 300, 500);
    window.show();

    parts.DesignPageShown();
    EXPECT_EQ(palette->CategoriesMenu()->actions().size(), 6);
    QToolButton *edit = palette->PaletteButtons().at(3);
    EXPECT_EQ(edit->accessibleName(), "CEdit");
    QTest::mouseClick(edit, Qt::LeftButton);
    // The click only marks the class as pending. The insertion takes it from there, and afterwards
    // the arrow is checked again, so the choice holds for one component.
    const QByteArray name = host.InsertComponent(parts.Palette().PendingClass(), "DesignForm", {24, 24});
    EXPECT_EQ(name, "Edit1");
    EXPECT_TRUE(palette->ArrowButton()->isChecked());
    // The new component must also exist as a property of the class, which is the work of the code
    // link.
    ASSERT_NE(form->GetProperty("Edit1"), nullptr);

    TClassNode *shown = nullptr;
    parts.CodeDesigner().ShowMethodNode = [&](TClassNode *node) { shown = node; };
    host.Select({name});
    // Tab 1 holds the events. Double-clicking an event without a handler creates the method, named
    // after the component and the event without its "On", and passes its node to ShowMethodNode.
    QTest::mouseClick(inspector->Tabs(), Qt::LeftButton, {}, inspector->Tabs()->tabRect(1).center());
    const QModelIndex onChange = inspector->Model().IndexOfPath("OnChange", 0);
    DoubleClickRow(inspector->Tree(), onChange);
    ASSERT_NE(form->GetMethod("Edit1Change"), nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Text, "Edit1Change");

    // The editors open once each and close when the page is left.
    host.InsertComponent("CMainMenu", "DesignForm", {0, 0});
    TMenuDesigner *menu = parts.ShowMenuDesigner("MainMenu1");
    // A second request for the same menu returns the open editor instead of a new one.
    EXPECT_EQ(parts.ShowMenuDesigner("MainMenu1"), menu);
    TObjectExplorer *objects = parts.ShowObjectExplorer();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(objects->isVisible());
    parts.HideEditors();
    // Widgets released with deleteLater are destroyed when their deferred delete event is handled.
    // No event loop runs here, so the events are delivered by hand; otherwise findChildren could
    // still find the closed editors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<TMenuDesigner *>().isEmpty());
    EXPECT_TRUE(window.findChildren<TObjectExplorer *>().isEmpty());
}
