// Names for assistive technology on every page of the window: every button, tool button, menu
// item and input a user can reach has a name, and a button whose caption changes is named by
// its caption.
#include "mainform_fixture.h"

#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designarea.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

using namespace mainformtest;

namespace {

using AccessibilityTest = MainFormWithServer;

QString AccessibleName(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A part of another control, named by its owner: the line of a combo box or spin box, the
// pop-up list of a combo box, a header, the scroll buttons of a tab bar.
bool PartOfAnother(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QTabBar *>(p)
            || p->inherits("QComboBoxPrivateContainer"))
            return true;
    return qobject_cast<QHeaderView *>(w) != nullptr;
}

// The visible, enabled buttons, inputs and menu items of the window that have no name.
QStringList Unnamed(TMainForm &form)
{
    QStringList unnamed;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || PartOfAnother(w))
            continue;
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                             || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)
                             || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
                             || qobject_cast<QAbstractItemView *>(w);
        if (control && AccessibleName(w).trimmed().isEmpty())
            unnamed << w->metaObject()->className() + QStringLiteral(" ") + w->objectName() + QStringLiteral(" in ")
                           + (w->parentWidget() ? w->parentWidget()->objectName() : QString());
    }
    // Menu items: every enabled item of the menu bar's menus, the submenus included.
    QList<QMenu *> menus;
    for (QAction *a : form.menuBar()->actions())
        if (a->menu())
            menus << a->menu();
    for (qsizetype i = 0; i < menus.size(); ++i) {
        for (QAction *a : menus[i]->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
                continue;
            if (a->menu())
                menus << a->menu();
            if (QString(a->text()).remove(QLatin1Char('&')).trimmed().isEmpty())
                unnamed << QStringLiteral("menu item ") + a->objectName() + QStringLiteral(" in ") + menus[i]->objectName();
        }
    }
    return unnamed;
}

TEST_F(AccessibilityTest, EveryPageNamesItsButtonsMenuItemsAndInputs)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(OpenClassInWindow(form, "Demo.PersonForm"), nullptr);
    for (const char *page : {"tsClasses", "tsRoutinesList", "tsCSPs", "tsGlobals", "tsProject"}) {
        SCOPED_TRACE(page);
        ShowPage(form, page);
        form.UpdateCommands();
        const QStringList unnamed = Unnamed(form);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
    }
    // The Design page with its palette and the inspector.
    ShowPage(form, "tsClasses");
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    ASSERT_TRUE(PaletteToolbar(form)->isVisible());
    form.UpdateCommands();
    const QStringList unnamed = Unnamed(form);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
    // Each palette button is named by its class and reached by the keyboard.
    const QList<QToolButton *> buttons = form.Design().PaletteView()->PaletteButtons();
    ASSERT_FALSE(buttons.isEmpty());
    for (QToolButton *b : buttons) {
        EXPECT_EQ(AccessibleName(b), b->objectName());
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->objectName().toStdString();
    }
}

TEST_F(AccessibilityTest, AButtonIsNamedByItsCaptionWhenTheCaptionChanges)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(OpenClassInWindow(form, "Demo.PersonForm"), nullptr);
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    // The palette's category button shows the category chosen in its menu.
    auto *categories = form.findChild<QToolButton *>(QStringLiteral("tbCategories"));
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(AccessibleName(categories), QStringLiteral("Standard"));
    for (const char *category : {"Additional", "Dialogs"}) {
        for (QAction *action : form.Design().PaletteView()->CategoriesMenu()->actions())
            if (action->text() == QLatin1String(category))
                action->trigger();
        EXPECT_EQ(AccessibleName(categories), QString::fromLatin1(category));
    }
}

} // namespace
