// The design form and its surface driven by mouse and keyboard as a user drives them: insertion
// of the pending palette class, selection, rubber band, moving and sizing on the grid, keyboard
// nudges, Tab through the components, Del, the clipboard and undo.
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/layoutdialogs.h"
#include "formdesign/components/view/componentwidgets.h"
#include "formdesign/components/view/buttongrid.h"
#include "formdesign/components/view/dbcheckbox.h"
#include "formdesign/components/view/dbgrid.h"
#include "formdesign/components/view/dbedit.h"
#include "formdesign/components/view/dbmemo.h"
#include "formdesign/components/view/dbnumberedit.h"
#include "formdesign/components/wrappers/widgets/glwrappers.h"
#include "platform/forms/formclassregistry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// Stands in for the component palette: a test sets Pending to choose a class, and the surface
// reports back through ComponentInserted.
struct FakePalette : TPaletteSource
{
    QByteArray Pending;
    int Inserted = 0;
    QByteArray PendingClass() const override { return Pending; }
    void ComponentInserted() override
    {
        ++Inserted;
        // Clearing the class makes the choice good for one insertion, so the next click selects
        // again. A test has to set Pending anew for each component.
        Pending.clear();
    }
    int GlyphIndex(const QByteArray &) const override { return -1; }
};

struct DesignSurface : ::testing::Test
{
    // Declared before the form, the designer is destroyed after it, so the form's pointer to it
    // stays valid to the end.
    TFormDesigner designer{TFormClassRegistry::Instance(), nullptr};
    TDesignForm form;
    FakePalette palette;
    TDesignSurface *surface = nullptr;

    void SetUp() override
    {
        designer.Palette = &palette;
        // The form is connected before the design is loaded, so its widgets are built by the load
        // itself, as they are when a design is opened.
        form.SetDesigner(&designer);
        designer.Document()->Load("object DesignForm: TDesignForm\r\n  ClientHeight = 240\r\n  ClientWidth = 320\r\n"
                                  "  object Edit1: CEdit\r\n    Left = 16\r\n    Top = 16\r\n    Width = 100\r\n"
                                  "    Height = 21\r\n  end\r\n"
                                  "  object Button1: CButton\r\n    Left = 16\r\n    Top = 64\r\n    Width = 75\r\n"
                                  "    Height = 25\r\n    Caption = 'OK'\r\n    TabOrder = 1\r\n  end\r\nend\r\n");
        surface = form.Surface();
        form.show();
        surface->setFocus();
    }
    QRect bounds(const char *name) const { return designer.Document()->Bounds(name); }
    void click(QPoint at, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(surface, Qt::LeftButton, mods, at); }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        // The move event is built by hand so that it carries the left button as held down, which
        // is what makes it a drag and not plain hovering.
        QMouseEvent move(QEvent::MouseMove, to, surface->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    }
};

} // namespace

TEST_F(DesignSurface, TheFormsEdgeIsDrawn)
{
    const QImage image = form.grab().toImage();
    ASSERT_GT(image.width(), 100);
    const int midX = image.width() / 2, midY = image.height() / 2;
    // The middle of each side is probed, where no component or corner gets in the way.
    for (const QPoint edge : {QPoint(0, midY), QPoint(image.width() - 1, midY), QPoint(midX, 0),
                              QPoint(midX, image.height() - 1)})
        EXPECT_EQ(image.pixelColor(edge), TDesignSurface::BoundaryColor) << edge.x() << "," << edge.y();
    // One pixel further in the colour must be gone: the edge is a single line and does not eat
    // into the form.
    EXPECT_NE(image.pixelColor(QPoint(image.width() - 2, midY)), TDesignSurface::BoundaryColor);
}

// A list view shows its stored columns in the report style, and no header in the others.
TEST_F(DesignSurface, AListViewShowsItsColumnsInTheReportStyle)
{
    // The object is left open at the end, so that each case can add its style line before the
    // closing words are appended.
    const QByteArray view = "  object ListView1: CListView\r\n    Left = 8\r\n    Top = 100\r\n    Width = 200\r\n"
                            "    Height = 80\r\n    Columns = <\r\n      item\r\n        Caption = 'Name'\r\n"
                            "        Width = 70\r\n      end\r\n      item\r\n        Caption = 'Size'\r\n      end>\r\n";
    const struct
    {
        const char *style;
        QStringList header; // empty: hidden
        // The first column stores a width of 70, the second stores none and gets 50.
        QList<int> widths;
    } cases[] = {{"    ViewStyle = vsReport\r\n", {"Name", "Size"}, {70, 50}}, {"", {}, {}}, {"    ViewStyle = vsList\r\n", {}, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        designer.Document()->Load("object DesignForm: TDesignForm\r\n  ClientHeight = 240\r\n  ClientWidth = 320\r\n" + view +
                                  c.style + "  end\r\nend\r\n");
        // The widget is fetched again after each load, since a new design may bring new widgets.
        auto *list = qobject_cast<QTreeWidget *>(form.ComponentWidget("ListView1"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->isHeaderHidden(), c.header.isEmpty());
        if (c.header.isEmpty())
            continue;
        QStringList header;
        QList<int> widths;
        for (int i = 0; i < list->columnCount(); ++i) {
            header << list->headerItem()->text(i);
            widths << list->columnWidth(i);
        }
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(widths, c.widths);
    }
}

TEST_F(DesignSurface, WidgetsFollowTheDesignAndTheSurfaceHasAName)
{
    EXPECT_EQ(surface->accessibleName(), QStringLiteral("Design surface"));
    auto *button = qobject_cast<QPushButton *>(form.ComponentWidget("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("OK"));
    EXPECT_EQ(button->geometry(), QRect(16, 64, 75, 25));
    // The client size in the design becomes the size of the form widget, without any frame added.
    EXPECT_EQ(form.size(), QSize(320, 240));
    // The designed widgets leave the mouse to the surface.
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DesignSurface, PendingClassInsertsOnClickAndDoesNotSelectWhatIsHit)
{
    // The point lies in Edit1, which covers 16 to 115 across and 16 to 36 down; with nothing
    // pending a click selects.
    click({30, 20});
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Edit1"});
    palette.Pending = "CEdit";
    // A click on Button1 while CEdit is pending inserts a new edit there.
    click({20, 70});
    EXPECT_EQ(palette.Inserted, 1);
    ASSERT_NE(designer.Component("Edit2"), nullptr);
    EXPECT_EQ(bounds("Edit2").topLeft(), QPoint(24, 72)); // snapped to the 8-pixel grid
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Edit2"});
    EXPECT_NE(qobject_cast<QLineEdit *>(form.ComponentWidget("Edit2")), nullptr);
    palette.Pending = "CPanel";
    click({160, 120});
    ASSERT_TRUE(designer.Component("Panel1"));
    // A timer dropped on the panel lands on the form where it was clicked.
    palette.Pending = "CTimer";
    click({200, 140});
    EXPECT_EQ(designer.Document()->ParentOf("Timer1"), "DesignForm");
    // The timer belongs to the form, so its place is given in form coordinates and not relative to
    // the panel under the pointer: 200 is on the grid already, and 140 rounds up to 144.
    EXPECT_EQ(bounds("Timer1").topLeft(), QPoint(200, 144));
    // The three steps taken back are the timer, the panel and the edit. Selecting is not a step,
    // so the clicks add nothing to the stack.
    designer.Document()->UndoStack()->undo();
    designer.Document()->UndoStack()->undo();
    designer.Document()->UndoStack()->undo();
    EXPECT_EQ(form.ComponentWidget("Edit2"), nullptr);
    EXPECT_EQ(form.ComponentCount(), 2);
}

TEST_F(DesignSurface, DragMovesOnTheGridAndHandlesSize)
{
    // The pointer travels 23 across and 11 down. It is the resulting position that snaps, not the
    // distance: 16 + 23 = 39 becomes 40, and 16 + 11 = 27 becomes 24. The height of 21, off the
    // grid, is left as it is.
    drag({30, 20}, {53, 31});
    EXPECT_EQ(bounds("Edit1"), QRect(40, 24, 100, 21));
    EXPECT_EQ(form.ComponentWidget("Edit1")->geometry(), QRect(40, 24, 100, 21));
    // The bottom-right handle of the single selection sizes it.
    const QRect r = form.ComponentRect("Edit1");
    // The handle's index is what tells the surface which edges a drag moves; 4 moves the right and
    // bottom ones.
    EXPECT_EQ(surface->HandleAt(r.bottomRight()), 4);
    drag(r.bottomRight(), r.bottomRight() + QPoint(20, 10));
    // The width grows to 120. The height would be 31 and becomes 32, which puts the bottom edge at
    // 24 + 32 = 56, on the grid.
    EXPECT_EQ(bounds("Edit1"), QRect(40, 24, 120, 32));
    // Each drag is one step however far the pointer went, so two undos lead back to the loaded
    // bounds.
    designer.Document()->UndoStack()->undo();
    designer.Document()->UndoStack()->undo();
    EXPECT_EQ(bounds("Edit1"), QRect(16, 16, 100, 21));
}

TEST_F(DesignSurface, RubberBandAndShiftClickChooseSeveral)
{
    // The band starts on empty form area and ends at x = 30, while both components reach much
    // further right. Touching a component is enough to select it; it need not be enclosed.
    drag({4, 4}, {30, 80});
    EXPECT_EQ(designer.Selection(), (QByteArrayList{"Edit1", "Button1"}));
    // Shift toggles: clicking a component that is already selected takes it out and keeps the
    // others.
    click({30, 20}, Qt::ShiftModifier);
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Button1"});
    // A click on empty area does not leave the selection empty but falls back to the form.
    click({300, 200});
    EXPECT_EQ(designer.Selection(), QByteArrayList{"DesignForm"});
}

TEST_F(DesignSurface, KeyboardMovesSizesStepsAndDeletes)
{
    QTest::keyClick(surface, Qt::Key_Tab);
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Edit1"});
    QTest::keyClick(surface, Qt::Key_Tab);
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Button1"});
    // Arrow keys move by a single pixel and ignore the grid, so (16, 64) becomes (17, 65). This is
    // the way to places the mouse cannot reach.
    QTest::keyClick(surface, Qt::Key_Right);
    QTest::keyClick(surface, Qt::Key_Down);
    EXPECT_EQ(bounds("Button1").topLeft(), QPoint(17, 65));
    // With Shift the same keys change the size: right widens 75 to 76, up reduces 25 to 24, and
    // the position stays put.
    QTest::keyClick(surface, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(surface, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(bounds("Button1").size(), QSize(76, 24));
    QTest::keyClick(surface, Qt::Key_Backtab);
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Edit1"});
    QTest::keyClick(surface, Qt::Key_Delete);
    EXPECT_EQ(designer.Component("Edit1"), nullptr);
    // The deleted name must not linger in the selection, so the form takes its place.
    EXPECT_EQ(designer.Selection(), QByteArrayList{"DesignForm"});
    // The form itself is never deleted.
    QTest::keyClick(surface, Qt::Key_Delete);
    EXPECT_EQ(designer.Form().Name, "DesignForm");
}

TEST_F(DesignSurface, ClipboardCarriesFormText)
{
    click({30, 20});
    // Copying goes through the system clipboard as readable form text, so components can travel
    // between designs as plain text.
    surface->Copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("object Edit1: CEdit")));
    EXPECT_TRUE(surface->Paste());
    // The pasted copy becomes the selection, which is why the cut that follows removes Edit2 and
    // not the original.
    EXPECT_EQ(designer.Selection(), QByteArrayList{"Edit2"});
    surface->Cut();
    EXPECT_EQ(designer.Component("Edit2"), nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    // Text that is no form text is an ordinary case for a clipboard, so Paste answers false and
    // does not throw.
    EXPECT_FALSE(surface->Paste());
}

TEST_F(DesignSurface, ReadOnlyDesignTakesNoEdits)
{
    designer.SetReadOnly(true);
    palette.Pending = "CEdit";
    click({200, 200});
    EXPECT_EQ(designer.Component("Edit2"), nullptr);
    // With a class still pending the press would count as an insertion, so it is cleared to test
    // the drag on its own.
    palette.Pending.clear();
    drag({30, 20}, {80, 60});
    EXPECT_EQ(bounds("Edit1"), QRect(16, 16, 100, 21));
    // The widget is checked as well as the document: a refused drag must not leave it displaced on
    // the screen.
    EXPECT_EQ(form.ComponentWidget("Edit1")->geometry(), QRect(16, 16, 100, 21));
    QTest::keyClick(surface, Qt::Key_Delete);
    EXPECT_TRUE(designer.Component("Edit1"));
    // Mouse and keyboard edits are dropped silently, but a property set through the designer
    // throws, so that the caller can show why the value was not taken.
    EXPECT_THROW(designer.SetProperty({"Edit1"}, "Text", TFormValue::String("x")), ETolvanUserError);
}

TEST(ComponentWidgets, EveryPaletteClassShowsSavesAndReadsBack)
{
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    TFormDesigner designer(registry, nullptr);
    TDesignForm form;
    form.SetDesigner(&designer);
    QByteArrayList inserted;
    int x = 0;
    for (const QByteArray &cls : registry.ClassNames()) {
        // The palette classes: C and a capital, without CQuery (a property, not a component).
        if (cls.size() < 2 || cls[0] != 'C' || !(cls[1] >= 'A' && cls[1] <= 'Z') || cls == "CQuery")
            continue;
        // Components are laid out 40 apart and wrap into rows of 30: at x = 320 the place is (20,
        // 30).
        const QByteArray name = designer.InsertComponent(cls, "DesignForm", {x % 300, x / 300 * 30});
        x += 40;
        ASSERT_FALSE(name.isEmpty()) << cls.constData();
        QWidget *widget = form.ComponentWidget(name);
        ASSERT_NE(widget, nullptr) << cls.constData();
        EXPECT_EQ(widget->accessibleName(), QString::fromLatin1(name));
        EXPECT_EQ(TComponentWidgets::ComponentClass(widget), cls);
        inserted << cls;
    }
    // Guards against a filter that lets too few classes through, in which case the loop would pass
    // without testing much.
    EXPECT_GE(inserted.size(), 75);
    form.show();
    const QByteArray text = designer.Document()->Text();
    TFormDesigner reread(registry, nullptr);
    reread.Document()->Load(text);
    // Reading and writing again must reproduce the text for each inserted class, which catches a
    // default that one direction knows and the other does not.
    EXPECT_EQ(reread.Document()->Text(), text);
    EXPECT_TRUE(reread.Document()->Check().isEmpty());
}

// A design form showing a stored design.
struct ShownDesign
{
    explicit ShownDesign(const QByteArray &text)
    {
        // The form is connected first, then the design is loaded, then the window is shown, so
        // tests that use this helper start with finished widgets.
        Form.SetDesigner(&Designer);
        Designer.Document()->Load(text);
        Form.show();
    }
    // Comes before Form so that it outlives it: members are destroyed in reverse order, and the
    // form holds a pointer to the designer.
    TFormDesigner Designer{TFormClassRegistry::Instance(), nullptr};
    TDesignForm Form;
};

// Data-aware controls are their real widgets on the design form: with no data source they show
// the empty value and raise nothing; the classes without a widget of their own stay frames.
TEST(ComponentWidgets, DataAwareControlsAreTheirWidgetsAndShowEmpty)
{
    // Left is written out because a save would add it; with it in place the final comparison can
    // demand identical text, which proves that showing the widgets stores nothing in the design.
    const QByteArray text = "object DesignForm: TDesignForm\r\n  Left = 0\r\n"
                            "  object Edit1: CDBEdit\r\n    Left = 8\r\n    Top = 8\r\n    Width = 100\r\n"
                            "    Height = 21\r\n    DataField = 'Name'\r\n  end\r\n"
                            "  object Memo1: CDBMemo\r\n    Left = 8\r\n    Top = 40\r\n  end\r\n"
                            "  object Check1: CDBCheckBox\r\n    Left = 8\r\n    Top = 80\r\n"
                            "    Caption = 'Paid'\r\n  end\r\n"
                            "  object Number1: CDBNumberEdit\r\n    Left = 8\r\n    Top = 110\r\n  end\r\n"
                            "  object Grid1: CDBGrid\r\n    Left = 120\r\n    Top = 8\r\n  end\r\nend\r\n";
    ShownDesign shown(text);
    TFormDesigner &designer = shown.Designer;
    TDesignForm &form = shown.Form;
    auto *edit = qobject_cast<TDBEdit *>(form.ComponentWidget("Edit1"));
    // The cast fails for any other widget type, so a non-null result is the proof that the real
    // control was built and not a frame.
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->geometry(), QRect(8, 8, 100, 21));
    EXPECT_EQ(edit->accessibleName(), "Edit1");
    auto *memo = qobject_cast<TDBMemo *>(form.ComponentWidget("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    auto *check = qobject_cast<TDBCheckBox *>(form.ComponentWidget("Check1"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "Paid");
    EXPECT_FALSE(check->isChecked());
    EXPECT_NE(qobject_cast<TDBNumberEdit *>(form.ComponentWidget("Number1")), nullptr);
    EXPECT_NE(qobject_cast<TDBGrid *>(form.ComponentWidget("Grid1")), nullptr);
    for (const char *cls : {"CDBEdit", "CDBMemo", "CDBCheckBox", "CDBNumberEdit", "CDBLookupComboBox", "CDBImage", "CDBGrid"})
        EXPECT_FALSE(TComponentWidgets::ShowsAsFrame(TFormClassRegistry::Instance(), cls)) << cls;
    EXPECT_EQ(designer.Document()->Text(), text);
}

// The grids are their own widgets with the stored columns; the locator, a component, is a tile.
TEST(ComponentWidgets, GridsShowTheirStoredColumns)
{
    // The second column is hidden although ColWidths gives it 50, so the two settings contradict
    // each other and the test fixes which one wins.
    const QByteArray text = "object DesignForm: TDesignForm\r\n  Left = 0\r\n"
                            "  object ButtonGrid1: CButtonGrid\r\n    Left = 8\r\n    Top = 8\r\n"
                            "    Width = 200\r\n    Height = 100\r\n    Align = alClient\r\n    ColCount = 2\r\n"
                            "    Columns = <\r\n      item\r\n        Caption = 'Name'\r\n"
                            "        Width = 80\r\n      end\r\n      item\r\n        Caption = 'Born'\r\n"
                            "        ColumnType = ctDate\r\n        Visible = False\r\n      end>\r\n"
                            "    ColWidths = (\r\n      80\r\n      50)\r\n  end\r\n"
                            "  object DBGrid1: CDBGrid\r\n    Left = 8\r\n    Top = 120\r\n"
                            "    Columns.Strings = (\r\n      'Name=Full name'\r\n      'Age=Age')\r\n  end\r\n"
                            "  object RxDrawGrid1: CRxDrawGrid\r\n    Left = 220\r\n    Top = 8\r\n  end\r\n"
                            "  object Locator1: CLocator\r\n    Left = 220\r\n    Top = 120\r\n"
                            "    Grid = ButtonGrid1\r\n  end\r\nend\r\n";
    ShownDesign shown(text);
    TDesignForm &form = shown.Form;
    auto *buttons = qobject_cast<TButtonGrid *>(form.ComponentWidget("ButtonGrid1"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->Columns().Count(), 2);
    EXPECT_EQ(buttons->CellText(0, 0), "Name");
    EXPECT_EQ(buttons->Columns().Items(1)->ColumnType(), ctDate);
    EXPECT_EQ(buttons->ColWidths(0), 80);
    EXPECT_EQ(buttons->ColWidths(1), 0) << "a hidden column";
    EXPECT_EQ(buttons->RowCount(), 1) << "the header and one empty row";
    // The text asks for alClient, yet the stored bounds are used as they are.
    EXPECT_EQ(buttons->geometry(), QRect(8, 8, 200, 100)) << "a button grid takes no alignment";
    auto *data = qobject_cast<TDBGrid *>(form.ComponentWidget("DBGrid1"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->ColCount(), 2);
    // In a line such as 'Name=Full name' the part after the equals sign is the heading.
    EXPECT_EQ(data->CellText(0, 0), "Full name");
    EXPECT_NE(qobject_cast<TRxDrawGrid *>(form.ComponentWidget("RxDrawGrid1")), nullptr);
    EXPECT_NE(qobject_cast<TComponentTile *>(form.ComponentWidget("Locator1")), nullptr);
    EXPECT_EQ(shown.Designer.Document()->Text(), text);
}

// A stored panel of the wrapper layer shows as the wrapper's own control with its bevels and
// caption, its font dialog as a tile; nothing of them reaches a sink and the text writes back.
TEST(ComponentWidgets, WrapperPanelShowsItsBevelsAndWritesBack)
{
    QFile file(QStringLiteral(KESTRIN_FIXTURES "/forms/GLPanel.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    ShownDesign shown(text);
    TFormDesigner &designer = shown.Designer;
    TDesignForm &form = shown.Form;

    auto *panel = qobject_cast<TPanelObject *>(form.ComponentWidget("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(8, 8, 120, 60));
    EXPECT_EQ(panel->BevelOuter, TPanelObject::bvRaised);
    EXPECT_EQ(panel->BevelInner, TPanelObject::bvLowered);
    EXPECT_EQ(panel->BorderWidth, 3);
    EXPECT_EQ(panel->Text, "Totals");
    EXPECT_EQ(panel->accessibleName(), "Panel1");
    auto *wrapper = qobject_cast<CGLPanel *>(TComponentWidgets::Wrapper(panel));
    ASSERT_NE(wrapper, nullptr);
    // The wrapper is a separate object reached through the widget. It carries the class it stands
    // for and has no event sink here, so nothing done on the design form can call out.
    EXPECT_EQ(wrapper->ControlClass, "User.TotalsPanel");
    EXPECT_FALSE(wrapper->OnEvent);
    // RGB32 has no transparency, so the painted pixels can be compared directly with the opaque
    // bevel colours.
    QImage image(panel->size(), QImage::Format_RGB32);
    panel->render(&image);
    // The raised outer bevel's light edge, then the lowered inner one's shadow inside the border.
    EXPECT_EQ(image.pixel(0, 0), TPanelObject::Highlight().rgb());
    // The probe at 4 lies past the outer bevel's first pixel and the 3 pixels of border width: 1 +
    // 3 = 4.
    EXPECT_EQ(image.pixel(4, 4), TPanelObject::Shadow().rgb());

    QWidget *tile = form.ComponentWidget("GL1");
    ASSERT_NE(qobject_cast<TComponentTile *>(tile), nullptr);
    EXPECT_FALSE(designer.Document()->IsVisual("CGL"));
    auto *dialog = qobject_cast<CGL *>(TComponentWidgets::Wrapper(tile));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->MaxFontSize(), 24);
    EXPECT_FALSE(dialog->OnEvent);

    // A change in the inspector reaches the shown panel.
    designer.SetProperty({"Panel1"}, "BevelInner", TFormValue::Ident("bvNone"));
    // The widget is updated in place and not rebuilt, so the pointer fetched earlier stays valid
    // and can be used for the checks that follow.
    EXPECT_EQ(form.ComponentWidget("Panel1"), panel);
    EXPECT_EQ(panel->BevelInner, TPanelObject::bvNone);
    designer.Document()->Undo();
    EXPECT_EQ(panel->BevelInner, TPanelObject::bvLowered);
    EXPECT_EQ(designer.Document()->Text(), text);
}

TEST(DesignForm, ChartSeriesAndMenuItemsAreNoDesignerObjects)
{
    // The series and the menu item are nested objects in the text just as controls in a panel are,
    // so nesting alone does not decide what gets a widget.
    const QByteArray text = "object DesignForm: TDesignForm\r\n  Left = 0\r\n"
                            "  object Chart1: CChart\r\n    Left = 8\r\n    Top = 8\r\n    Width = 200\r\n"
                            "    Height = 150\r\n    object Series1: TPieSeries\r\n    end\r\n  end\r\n"
                            "  object MainMenu1: CMainMenu\r\n    Left = 240\r\n    Top = 8\r\n"
                            "    object N1: CMenuItem\r\n      Caption = '&File'\r\n    end\r\n  end\r\nend\r\n";
    ShownDesign shown(text);
    TFormDesigner &designer = shown.Designer;
    TDesignForm &form = shown.Form;
    EXPECT_NE(form.ComponentWidget("Chart1"), nullptr);
    EXPECT_NE(form.ComponentWidget("MainMenu1"), nullptr);
    EXPECT_EQ(form.ComponentWidget("Series1"), nullptr);
    EXPECT_EQ(form.ComponentWidget("N1"), nullptr);
    // Tab goes from the chart to the menu and back, past the series and the item.
    TDesignSurface *surface = form.Surface();
    surface->setFocus();
    QByteArrayList visited;
    // Three steps over two components show the wrap-around as well: the third Tab is back at the
    // chart.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(surface, Qt::Key_Tab);
        visited << designer.Selection().value(0);
    }
    EXPECT_EQ(visited, (QByteArrayList{"Chart1", "MainMenu1", "Chart1"}));
    // The series reads back in place.
    TDesignDocument reread(TFormClassRegistry::Instance());
    // Having no widget must not cost the series its place in the saved text, so the design is
    // saved and read into a second document.
    reread.Load(designer.Document()->Text());
    ASSERT_NE(reread.Find("Series1"), nullptr);
    EXPECT_EQ(reread.ParentOf("Series1"), "Chart1");
}

TEST(LayoutDialogs, EveryControlHasAName)
{
    TFormDesigner designer(TFormClassRegistry::Instance(), nullptr);
    designer.Document()->Insert("CEdit", "DesignForm", {8, 8});
    // One control and one timer give both order dialogs an entry: the tab order lists the edit,
    // the creation order the timer, and neither shows the other's.
    designer.Document()->Insert("CTimer", "DesignForm", {200, 8});
    TAlignDialog align;
    TSizeDialog size;
    TScaleDialog scale;
    TCreationOrderDialog creation(designer);
    TTabOrderDialog tabs(designer);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&align, &size, &scale, &creation, &tabs})
        for (QWidget *control : dialog->findChildren<QWidget *>()) {
            // A spin box's own line edit is part of the named spin box.
            if (qobject_cast<QAbstractSpinBox *>(control->parentWidget()))
                continue;
            // Controls that take the focus need a name for screen readers. isVisibleTo asks
            // whether a control would show if the dialog were open, so the dialogs need not be
            // shown for the check.
            if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(dialog)) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << dialog->objectName().toStdString() << ": " << control->metaObject()->className();
            }
        }
    EXPECT_EQ(creation.Order(), QByteArrayList{"Timer1"});
    EXPECT_EQ(tabs.Order(), QByteArrayList{"Edit1"});
}
