// Every control of the Design page's parts that a user works with has an accessible name: the
// palette, the inspector with its editors, the menu designer, the object explorer and the
// collection editor and the series list editor.
#include "formdesign/view/collectioneditor.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/menudesigner.h"
#include "formdesign/view/objectexplorer.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/view/serieslisteditor.h"

#include "support/designtesthost.h"
#include "unnamedcontrols.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace testsupport;

TEST(AccessibleNames, EveryControlOfTheDesignPagePartsIsNamed)
{
    DesignTestHost host(SmallDesign);
    // The inspector needs a selected component to have properties and editors to show.
    host.Select({"Edit1"});

    TComponentPalette palette;
    TComponentPaletteView paletteView(palette);
    paletteView.FillAndShowFirst();
    paletteView.show();
    // Compared with an empty list instead of tested for emptiness, so a failure prints the
    // controls that lack a name.
    EXPECT_EQ(Unnamed(&paletteView), QStringList());

    TObjectInspectorView inspector(host, nullptr, nullptr);
    inspector.resize(300, 500);
    inspector.show();
    // Clicked before the check, so that whatever the button brings up is covered as well.
    inspector.HelpButton()->click();
    EXPECT_EQ(Unnamed(&inspector), QStringList());
    // Each editor the tree opens, one per kind.
    for (const char *path : {"Left", "BorderStyle", "PopupMenu"}) {
        // Column 1 holds the property's value, the cell that is edited.
        const QModelIndex value = inspector.Model().IndexOfPath(path, 1);
        inspector.Tree()->setCurrentIndex(value);
        inspector.Tree()->edit(value);
        // An editor may be set as the cell's index widget or be a child of the tree with a fixed
        // object name, so both ways are tried.
        QWidget *editor = inspector.Tree()->indexWidget(value);
        if (!editor)
            editor = inspector.Tree()->findChild<QWidget *>("PropertyEditor");
        ASSERT_NE(editor, nullptr) << path;
        // An editor is named after the property it edits, so that a screen reader can say which
        // value is being changed.
        EXPECT_EQ(editor->accessibleName(), path);
        // Moving to another row closes the editor. Its postponed deletion is carried out at once,
        // or the search by object name in the next pass could find the old editor.
        inspector.Tree()->setCurrentIndex(inspector.Model().IndexOfPath("Name", 1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TMenuDesigner menu(host, "PopupMenu1");
    menu.show();
    EXPECT_EQ(Unnamed(&menu), QStringList());

    TObjectExplorer explorer(host);
    explorer.show();
    EXPECT_EQ(Unnamed(&explorer), QStringList());

    // Columns and Items come from different classes, so the collection editor is checked with two
    // properties.
    const auto columns = TFormClassRegistry::Instance().FindProperty("CListView", "Columns");
    TCollectionEditor collection("ListView1.Columns", *columns, TFormValue(), false);
    collection.show();
    EXPECT_EQ(Unnamed(&collection), QStringList());
    const auto items = TFormClassRegistry::Instance().FindProperty("CComboBox", "Items");
    TCollectionEditor strings("ComboBox1.Items", *items, TFormValue(), false);
    strings.show();
    EXPECT_EQ(Unnamed(&strings), QStringList());

    // The series editor needs a chart, so it gets a design of its own with one series in it.
    DesignTestHost charted("object DesignForm: TDesignForm\r\n  object Chart1: CChart\r\n"
                           "    object Series1: TLineSeries\r\n    end\r\n  end\r\nend\r\n");
    TSeriesListEditor series(charted, "Chart1");
    series.show();
    EXPECT_EQ(Unnamed(&series), QStringList());
}
