#pragma once
// The Design page of the main window as a user works it: the palette, the form's surface and the
// object inspector, for the window suites that edit a form class.
#include "mainform_fixture.h"

#include "formdesign/rowclicks.h"

#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/propertymodel.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designarea.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/objectinspectorview.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace mainformtest {

struct DesignWindow
{
    TMainForm &form;
    TFormDesigner &designer() const { return *form.Design().FormDesigner(); }
    TDesignDocument &document() const { return *form.Design().FormDesigner()->Document(); }
    TDesignSurface *surface() const { return form.Design().DesignForm()->Surface(); }
    void showPage(const char *name) const
    {
        form.EditorPages()->setCurrentWidget(form.EditorPage(QString::fromLatin1(name)));
    }
    QToolButton *paletteButton(const char *cls) const
    {
        for (QToolButton *b : form.Design().PaletteView()->PaletteButtons())
            if (b->accessibleName() == QLatin1String(cls))
                return b;
        return nullptr;
    }
    // The palette category by its menu, the class's button, a click on the form.
    void drop(const char *category, const char *palette, QPoint at, const QByteArray &name) const
    {
        for (QAction *page : form.Design().PaletteView()->CategoriesMenu()->actions())
            if (page->text().remove(QLatin1Char('&')) == QLatin1String(category))
                page->trigger();
        QToolButton *button = paletteButton(palette);
        ASSERT_NE(button, nullptr) << palette;
        button->click();
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at);
        ASSERT_NE(designer().Component(name), nullptr) << palette;
        EXPECT_EQ(designer().Selection(), QByteArrayList{name});
    }
    // Picks a value from the drop-down of a property row of the selected object as a user does:
    // F2, choose, Enter. Answers the values offered.
    QStringList choose(const QByteArray &path, const QString &value) const
    {
        TObjectInspectorView *inspector = form.Design().InspectorView();
        QTreeView *tree = inspector->Tree();
        tree->setFocus();
        tree->setCurrentIndex(inspector->Model().IndexOfPath(path, 1));
        QTest::keyClick(tree, Qt::Key_F2);
        auto *combo = tree->findChild<QComboBox *>(QStringLiteral("PropertyEditor"));
        if (!combo)
            return {};
        EXPECT_EQ(combo->accessibleName(), QString::fromLatin1(path));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        combo->setCurrentIndex(combo->findText(value));
        QTest::keyClick(combo, Qt::Key_Return);
        // The delegate commits and closes the editor queued, and deletes it later.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return items;
    }
    // Types a value into a text row of the selected object in the inspector as a user does: F2,
    // the text over the old one, Enter.
    void type(const QByteArray &path, const char *text) const
    {
        TObjectInspectorView *inspector = form.Design().InspectorView();
        const QModelIndex row = inspector->Model().IndexOfPath(path, 1);
        ASSERT_TRUE(row.isValid()) << path.constData();
        ASSERT_TRUE(TypeIntoRow(inspector->Tree(), row, QString::fromLatin1(text))) << path.constData();
    }
    // Runs a layout command as the Edit menu does; `work` fills the dialog, which is accepted.
    template <class Dialog>
    void layoutCommand(TCommandId command, std::function<void(Dialog &)> work) const
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            work(*dialog);
            dialog->accept();
        });
        QAction *action = form.Command(command);
        form.UpdateCommands();
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
        EXPECT_TRUE(seen) << command;
    }
};

inline TClassNode *OpenPersonForm(TMainForm &form) { return OpenClassInWindow(form, "Demo.PersonForm"); }

// The demo form's Design page shown; null when the class or the page is not there.
inline TClassNode *OpenPersonDesign(TMainForm &form)
{
    TClassNode *node = OpenPersonForm(form);
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    return node && form.Design().DesignPageShown() ? node : nullptr;
}
} // namespace mainformtest
