/*
 * Turns a stored form object into a widget for the design form and puts the object's stored
 * properties on it. Create picks the widget by asking the class registry about inheritance in a
 * fixed order: wrapped bases, then anything that is not a TControl, then the grids, the frame
 * classes and the library bases. It then tags the widget with name and class, takes it out of
 * mouse and focus handling and passes it to Apply, which chooses what to set by the widget's
 * run-time type. A wrapped component keeps its wrapper in a dynamic property of the widget, and
 * Apply finds it there again.
 */
#include "formdesign/components/view/componentwidgets.h"

#include "formdesign/components/view/buttongrid.h"
#include "formdesign/components/view/chartview.h"
#include "formdesign/components/view/notebookview.h"
#include "formdesign/components/view/storedlines.h"
#include "formdesign/components/view/dbcheckbox.h"
#include "formdesign/components/view/dbcombobox.h"
#include "formdesign/components/view/dbdateedit.h"
#include "formdesign/components/view/dbedit.h"
#include "formdesign/components/view/dbgrid.h"
#include "formdesign/components/view/dbimage.h"
#include "formdesign/components/view/dblabel.h"
#include "formdesign/components/view/dblistbox.h"
#include "formdesign/components/view/dblookupcombobox.h"
#include "formdesign/components/view/dblookuplistbox.h"
#include "formdesign/components/view/dbmemo.h"
#include "formdesign/components/view/dbnumberedit.h"
#include "formdesign/components/view/dbradiogroup.h"
#include "formdesign/components/wrappers/widgets/glwrappers.h"
#include "formdesign/components/wrappers/widgets/registration.h"

#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"
#include "platform/gui/packwidgets.h"
#include "platform/gui/rxcalcedit.h"
#include "platform/gui/rxdateedit.h"
#include "platform/gui/rxdrawgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QHeaderView>
#include <QTreeWidget>

#include <functional>

namespace {

// Key of the dynamic property that Create writes and ComponentClass reads; the two must go on
// sharing it.
const char *const ClassProperty = "componentClass";

using TMaker = std::function<QWidget *(QWidget *)>;

// W needs a constructor that takes the parent widget alone. Classes that need more arguments or
// some setting up have a lambda of their own in the tables.
template <class W> TMaker Make() { return [](QWidget *parent) { return new W(parent); }; }

// A data-aware control has no data source on the design form: it shows its empty value.
template <class W> TMaker MakeDataAware()
{
    return [](QWidget *parent) {
        auto *control = new W(parent);
        control->Loaded();
        return control;
    };
}

// The library and pack bases, most specific first, with the widget that shows them.
const QList<std::pair<const char *, TMaker>> &Makers()
{
    // Create takes the first entry the class inherits from, so an entry placed after one of its
    // own ancestors would not be reached. The list is built on the first call and shared by later
    // ones.
    static const QList<std::pair<const char *, TMaker>> makers = {
        {"TDBLookupComboBox", MakeDataAware<TDBLookupComboBox>()},
        {"TDBLookupListBox", MakeDataAware<TDBLookupListBox>()},
        {"TDBEdit", MakeDataAware<TDBEdit>()},
        {"TDBCheckBox", MakeDataAware<TDBCheckBox>()},
        {"TDBComboBox", MakeDataAware<TDBComboBox>()},
        {"TDBDateEdit", MakeDataAware<TDBDateEdit>()},
        {"TDBImage", MakeDataAware<TDBImage>()},
        {"TDBLabel", MakeDataAware<TDBLabel>()},
        {"TDBListBox", MakeDataAware<TDBListBox>()},
        {"TDBMemo", MakeDataAware<TDBMemo>()},
        {"TDBNumberEdit", MakeDataAware<TDBNumberEdit>()},
        {"TDBRadioGroup", MakeDataAware<TDBRadioGroup>()},
        {"TCheckListBox", Make<QListWidget>()},
        {"TListBox", Make<QListWidget>()},
        {"TComboBox", [](QWidget *p) {
             // Apply shows the stored Text through setEditText, which has no effect on a combo box
             // that is not editable.
             auto *combo = new QComboBox(p);
             combo->setEditable(true);
             return combo;
         }},
        {"TMemo", Make<QPlainTextEdit>()},
        {"TRichEdit", Make<QPlainTextEdit>()},
        {"TDateEdit", Make<TRxDateEdit>()},
        {"TRxCalcEdit", Make<TRxCalcEdit>()},
        {"TEdit", Make<QLineEdit>()},
        {"TButton", Make<QPushButton>()},
        {"TCheckBox", Make<QCheckBox>()},
        {"TRadioButton", Make<QRadioButton>()},
        {"TLabel", Make<QLabel>()},
        {"TRadioGroup", Make<QGroupBox>()},
        {"TGroupBox", Make<QGroupBox>()},
        {"TPanel", [](QWidget *p) {
             auto *panel = new QFrame(p);
             panel->setFrameShape(QFrame::Panel);
             panel->setFrameShadow(QFrame::Raised);
             return panel;
         }},
        {"TScrollBox", [](QWidget *p) {
             auto *box = new QFrame(p);
             box->setFrameShape(QFrame::StyledPanel);
             return box;
         }},
        {"TBevel", [](QWidget *p) {
             auto *bevel = new QFrame(p);
             bevel->setFrameShape(QFrame::Box);
             bevel->setFrameShadow(QFrame::Sunken);
             return bevel;
         }},
        {"TProgressBar", Make<QProgressBar>()},
        {"TTrackBar", [](QWidget *p) { return new QSlider(Qt::Horizontal, p); }},
        {"TScrollBar", [](QWidget *p) { return new QScrollBar(Qt::Horizontal, p); }},
        {"TTreeView", Make<QTreeWidget>()},
        {"TListView", Make<QTreeWidget>()},
        {"TStringGrid", [](QWidget *p) { return new QTableWidget(5, 5, p); }},
        {"TTabSet", Make<QTabBar>()},
        {"TDock97", Make<TDock97Widget>()},
        {"TToolbar97", Make<TToolbar97Widget>()},
        {"TToolbarButton97", Make<TToolbarButton97Widget>()},
        {"TToolbarSep97", Make<TToolbarSep97Widget>()},
        {"TdfsStatusBar", Make<TDfsStatusBarWidget>()},
        {"TCustomChart", Make<TChartView>()},
        {"TNotebook", Make<TNotebookView>()},
    };
    return makers;
}

// The grids of our own, found before the other grids' frames.
const QList<std::pair<const char *, TMaker>> &GridMakers()
{
    // Both Create and ShowsAsFrame search this list before FrameBases, so a class found here gets
    // its own widget even when it also inherits from TCustomGrid.
    static const QList<std::pair<const char *, TMaker>> makers = {
        {"TButtonGrid", Make<TButtonGrid>()},
        {"TCustomDBGrid", [](QWidget *p) {
             auto *grid = new TDBGrid(p);
             grid->Designing = true;
             return grid;
         }},
        {"TRxDrawGrid", Make<TRxDrawGrid>()},
    };
    return makers;
}

// Controls that wait for widgets of their own: the other grids.
const char *const FrameBases[] = {"TCustomGrid"};

// Classes the wrapper layer builds: the panel shows as its control, the font dialog as a tile.
struct TWrapped
{
    // The registry class a component must inherit from, and also the wrapper class to build when
    // the component's own class is not registered.
    const char *Base;
    // True when the wrapper's own control is shown, which needs a TMControl; false puts a tile on
    // the form instead.
    bool Visual;
};
const TWrapped WrappedBases[] = {{"TMGLPanel", true}, {"TMGL", false}};

// The result points into the static table, so it stays valid and must not be deleted. Null sends
// Create on to its next choice.
const TWrapped *WrappedBase(const TFormClassRegistry &registry, const QByteArray &className)
{
    for (const TWrapped &w : WrappedBases)
        if (registry.InheritsFrom(className, w.Base))
            return &w;
    return nullptr;
}

// The identifiers of stored enumerations the wrappers take as numbers.
int IdentValue(const QByteArray &ident)
{
    static const QHash<QByteArray, int> values = {
        {"bvNone", TPanelObject::bvNone},
        {"bvLowered", TPanelObject::bvLowered},
        {"bvRaised", TPanelObject::bvRaised},
        {"bvSpace", TPanelObject::bvSpace},
        {"taLeftJustify", TPanelObject::taLeftJustify},
        {"taRightJustify", TPanelObject::taRightJustify},
        {"taCenter", TPanelObject::taCenter},
        {"bsNone", 0},
        {"bsSingle", 1},
    };
    // ApplyToWrapper takes a negative result as an unknown identifier, so an entry added with a
    // negative value would not be written.
    return values.value(ident, -1);
}

// The stored properties the wrapper has, by name; the layout places the control itself.
void ApplyToWrapper(TMComponent *wrapper, const TFormObject &object)
{
    static const QByteArrayList placed = {"Left", "Top", "Width", "Height"};
    const QMetaObject *meta = wrapper->metaObject();
    for (const TFormProperty &p : object.Properties) {
        // The index is -1 for a name the wrapper does not declare, so stored properties without a
        // counterpart are passed over silently.
        const int index = meta->indexOfProperty(p.Name.constData());
        if (index < 0 || placed.contains(p.Name))
            continue;
        const QMetaProperty property = meta->property(index);
        if (!property.isWritable())
            continue;
        const TFormValue &v = p.Value;
        // The type the wrapper declares picks the conversion, not the stored type. Properties of
        // types other than int, bool and QString are left as they are.
        switch (property.typeId()) {
        case QMetaType::Int: {
            // An identifier must be in the table: bsSingle writes 1, while an unknown one gives -1
            // and the property keeps its value. A value that is no identifier is written as its
            // number, negative ones included.
            const int n = v.Type == TFormValueType::fvIdent ? IdentValue(v.Text) : int(v.Int);
            if (v.Type != TFormValueType::fvIdent || n >= 0)
                property.write(wrapper, n);
            break;
        }
        case QMetaType::Bool:
            // A stored value of any type but fvTrue writes false.
            property.write(wrapper, v.Type == TFormValueType::fvTrue);
            break;
        case QMetaType::QString:
            property.write(wrapper, ToUnicode(v.StringBytes()));
            break;
        default:
            break;
        }
    }
}

void RegisterWrapperClassesOnce()
{
    // The initialiser of a local static runs once, on the first call, so creating many wrapped
    // components registers the classes a single time.
    static const bool done = [] {
        RegisterWidgetWrapperClasses();
        return true;
    }();
    (void)done;
}

// Key of the dynamic property that leads from a widget to its wrapper. CreateWrapped sets it and
// Wrapper reads it; a widget without it is treated as not wrapped.
const char *const WrapperProperty = "componentWrapper";

// The wrapper's control, or a tile for a wrapper without one. The wrapper belongs to the parent
// (the panel goes with its wrapper) and follows its widget out; no event of it reaches a sink:
// the design form runs nothing.
QWidget *CreateWrapped(const TWrapped &wrapped, const QByteArray &className, QWidget *parent)
{
    // Registration has to come first, because both the IsRegistered test and Create look the class
    // up by name.
    RegisterWrapperClassesOnce();
    // A class the wrapper layer does not know by its own name is built as its base: an
    // unregistered descendant of TMGLPanel becomes a TMGLPanel wrapper.
    const QString name = QString::fromLatin1(
        TWrapperClasses::IsRegistered(QString::fromLatin1(className)) ? className : QByteArray(wrapped.Base));
    TMComponent *wrapper = TWrapperClasses::Create(name, parent);
    if (!wrapper)
        return nullptr;
    QWidget *widget = nullptr;
    // The tile gets the component's own class name, not the base's, so its initials are those of
    // the designed class.
    if (!wrapped.Visual)
        widget = new TComponentTile(className, parent);
    else if (auto *control = qobject_cast<TMControl *>(wrapper))
        widget = control->Control();
    // Reached when a visual wrapper is no TMControl or has no control to give. The wrapper is
    // deleted here, as no widget will take it along, and on null Create falls back to a labelled
    // frame.
    if (!widget) {
        delete wrapper;
        return nullptr;
    }
    // Kept as a plain QObject pointer, the type Wrapper asks the variant for before it casts to
    // TMComponent. Changing the type on one side only would make Wrapper return null.
    widget->setProperty(WrapperProperty, QVariant::fromValue<QObject *>(wrapper));
    // Later: while the widget goes its wrapper's guard on it still reads it alive.
    QObject::connect(widget, &QObject::destroyed, wrapper, &QObject::deleteLater);
    return widget;
}

} // namespace

namespace {

// An empty function means that no grid base matches; Create tests for that in its condition and
// moves on.
TMaker GridMaker(const TFormClassRegistry &registry, const QByteArray &className)
{
    for (const auto &maker : GridMakers())
        if (registry.InheritsFrom(className, maker.first))
            return maker.second;
    return {};
}

// A list view's columns as the form stores them, shown in the report style only.
void ApplyToListView(QTreeWidget *view, const TFormClassRegistry &registry, const TFormObject &object)
{
    // The two lists run in parallel, one entry for each stored column, so the index of a caption
    // is also the index of its width.
    QStringList captions;
    QList<int> widths;
    if (const TFormProperty *p = object.Property("Columns"))
        for (const TFormCollectionItem &item : p->Value.CollectionItems) {
            QString caption;
            // A column stored without a Width gets 50.
            int width = 50;
            for (const TFormProperty &q : item.Properties) {
                if (q.Name == "Caption")
                    caption = ToUnicode(q.Value.StringBytes());
                else if (q.Name == "Width")
                    width = int(q.Value.Int);
            }
            captions << caption;
            widths << width;
        }
    // With two stored columns, vsReport gives two columns under a header; the other styles give
    // one column without a header.
    const bool report = registry.Value(object, "ViewStyle").Text == "vsReport";
    view->setRootIsDecorated(false);
    view->setHeaderHidden(!report);
    // The single column stretches across the view. In report style stretching is off, so the last
    // column keeps its stored width.
    view->header()->setStretchLastSection(!report);
    // A report view without stored columns still gets one.
    view->setColumnCount(report ? std::max<int>(1, int(captions.size())) : 1);
    view->setHeaderLabels(report ? captions : QStringList{QString()});
    // Widths come after the column count, since a section must exist before it can be resized.
    for (int i = 0; report && i < widths.size(); ++i)
        view->setColumnWidth(i, widths[i]);
}

// A stored enumeration identifier's place among names; fallback when it is none of them.
template <class E> E IdentIndex(const TFormValue &value, const QByteArrayList &names, E fallback)
{
    // The position found is cast straight to E, so names must list the identifiers in the order of
    // E's values, starting at zero: taCenter at place 2 becomes E(2). A value that is not an
    // identifier gives the fallback even if its text matches.
    const qsizetype at = names.indexOf(value.Text);
    return value.Type == TFormValueType::fvIdent && at >= 0 ? E(at) : fallback;
}

// The button grid's columns and header as the form stores them.
void ApplyToButtonGrid(TButtonGrid *grid, const TFormClassRegistry &registry, const TFormObject &object)
{
    // Only a value of type fvFalse hides the header; the Visible flag of a column below follows
    // the same rule.
    grid->SetShowHeader(registry.Value(object, "ShowHeader").Type != TFormValueType::fvFalse);
    // The columns are gathered here and handed over in one call at the end. An object without a
    // Columns property therefore gives the grid an empty set.
    TGridColumns columns;
    if (const TFormProperty *p = object.Property("Columns"))
        for (const TFormCollectionItem &item : p->Value.CollectionItems) {
            // A property the item does not store is not set, so the column keeps the value it had
            // from Add.
            TGridColumn *column = columns.Add();
            for (const TFormProperty &q : item.Properties) {
                if (q.Name == "Caption")
                    column->SetCaption(ToUnicode(q.Value.StringBytes()));
                else if (q.Name == "Alignment")
                    column->SetAlignment(IdentIndex(q.Value, {"taLeftJustify", "taRightJustify", "taCenter"}, taLeftJustify));
                else if (q.Name == "ColumnType")
                    column->SetColumnType(
                        IdentIndex(q.Value, {"ctString", "ctInteger", "ctDouble", "ctDate", "ctCurrency"}, ctString));
                else if (q.Name == "Width")
                    column->SetWidth(int(q.Value.Int));
                else if (q.Name == "Visible")
                    column->SetVisible(q.Value.Type != TFormValueType::fvFalse);
                else if (q.Name == "State")
                    column->SetState(IdentIndex(q.Value, {"csRead", "csWrite"}, csRead));
            }
        }
    grid->SetColumns(columns);
}

} // namespace

// Asks the tables in the order Create relies on, and a class found in none of them shows as a
// frame. Wrapped and non-visual classes are not considered here, because Create settles those
// before it asks.
bool TComponentWidgets::ShowsAsFrame(const TFormClassRegistry &registry, const QByteArray &className)
{
    // A descendant of TCustomDBGrid must answer false here, before the TCustomGrid test below can
    // claim it.
    for (const auto &maker : GridMakers())
        if (registry.InheritsFrom(className, maker.first))
            return false;
    for (const char *base : FrameBases)
        if (registry.InheritsFrom(className, base))
            return true;
    for (const auto &maker : Makers())
        if (registry.InheritsFrom(className, maker.first))
            return false;
    return true;
}

// Gives null for a null widget, for one without the property, whose invalid variant converts to a
// null pointer, and for an object that is no TMComponent.
TMComponent *TComponentWidgets::Wrapper(const QWidget *widget)
{
    return widget ? qobject_cast<TMComponent *>(widget->property(WrapperProperty).value<QObject *>()) : nullptr;
}

// Gives an empty array for a null widget or one that does not carry the property.
QByteArray TComponentWidgets::ComponentClass(const QWidget *widget)
{
    return widget ? widget->property(ClassProperty).toByteArray() : QByteArray();
}

// The result is never null, as a labelled frame stands in when no other widget could be made. The
// widget is a child of parent, and its stored properties are already applied on return.
QWidget *TComponentWidgets::Create(const TFormClassRegistry &registry, const TFormObject &object, QWidget *parent)
{
    QWidget *widget = nullptr;
    // Wrapped classes are asked before the TControl test because the table holds a non-visual base
    // too, which would otherwise get a tile with no wrapper behind it.
    if (const TWrapped *wrapped = WrappedBase(registry, object.ClassName)) {
        widget = CreateWrapped(*wrapped, object.ClassName, parent);
    } else if (!registry.InheritsFrom(object.ClassName, "TControl")) {
        widget = new TComponentTile(object.ClassName, parent);
    } else if (const TMaker grid = GridMaker(registry, object.ClassName)) {
        widget = grid(parent);
    } else if (ShowsAsFrame(registry, object.ClassName)) {
        widget = new TLabelledFrame(object.ClassName, parent);
    } else {
        // No grid matched and ShowsAsFrame has just answered false, so one of these bases is sure
        // to fit. The break keeps the first, most specific one.
        for (const auto &maker : Makers())
            if (registry.InheritsFrom(object.ClassName, maker.first)) {
                widget = maker.second(parent);
                break;
            }
    }
    // This catches a wrapped class whose wrapper or control could not be made, so the component
    // still has a place on the form.
    if (!widget)
        widget = new TLabelledFrame(object.ClassName, parent);
    // The name is also shown text: TLabelledFrame::Label reads it when the frame paints.
    widget->setObjectName(QString::fromLatin1(object.Name));
    widget->setProperty(ClassProperty, object.ClassName);
    widget->setAccessibleName(QString::fromLatin1(object.Name));
    // The design surface takes the mouse and the keyboard; the component only shows itself.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    // Focus policy does not pass from a widget to its children, so a part such as the line edit of
    // an editable combo box would still take the keyboard. The loop covers the children that exist
    // before Apply runs.
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
    Apply(widget, registry, object);
    return widget;
}

// The wrapper, chart and notebook cases return early. Other widgets pass through one chain that
// sets their text or items, then through separate tests for states and columns.
void TComponentWidgets::Apply(QWidget *widget, const TFormClassRegistry &registry, const TFormObject &object)
{
    // Comes first so that a wrapped control is set through its wrapper alone, whatever its widget
    // type would match below.
    if (TMComponent *wrapper = Wrapper(widget)) {
        ApplyToWrapper(wrapper, object);
        widget->update();
        return;
    }
    if (auto *chart = qobject_cast<TChartView *>(widget)) {
        chart->Show(registry, object);
        return;
    }
    if (auto *notebook = qobject_cast<TNotebookView *>(widget)) {
        notebook->Show(registry, object);
        return;
    }
    const auto text = [&](const char *name) { return ToUnicode(registry.Value(object, name).StringBytes()); };
    const QString caption = text("Caption");
    // The first matching type wins. QAbstractButton covers push buttons, check boxes and radio
    // buttons together, so they need no branches of their own for the caption.
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(caption);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(caption);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(text("Text"));
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        memo->setPlainText(StoredLines(object, "Lines.Strings").join(QLatin1Char('\n')));
    else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        // Clearing first makes a repeated Apply replace the items instead of adding them a second
        // time.
        list->clear();
        list->addItems(StoredLines(object, "Items.Strings"));
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // The edit text goes in last, because clearing empties it and filling an empty combo box
        // selects the first item, which would overwrite the stored Text.
        combo->clear();
        combo->addItems(StoredLines(object, "Items.Strings"));
        combo->setEditText(text("Text"));
    }
    // Stands outside the chain above, where a check box has already matched as a button for its
    // caption.
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        check->setChecked(registry.Value(object, "Checked").Type == TFormValueType::fvTrue);
    if (auto *radio = qobject_cast<QRadioButton *>(widget))
        radio->setChecked(registry.Value(object, "Checked").Type == TFormValueType::fvTrue);
    // QProgressBar starts with a range of 0 to 100 and ignores a value outside its range: 40 is
    // shown, while 150 leaves the bar as it was.
    if (auto *bar = qobject_cast<QProgressBar *>(widget))
        bar->setValue(int(registry.Value(object, "Position").Int));
    if (auto *grid = qobject_cast<TButtonGrid *>(widget))
        ApplyToButtonGrid(grid, registry, object);
    // Tree views and list views both show as a QTreeWidget, so the widget type cannot tell them
    // apart and the registry has to.
    if (auto *view = qobject_cast<QTreeWidget *>(widget); view && registry.InheritsFrom(object.ClassName, "TListView"))
        ApplyToListView(view, registry, object);
    if (auto *grid = qobject_cast<TCustomDBGrid *>(widget))
        grid->SetColumns(StoredLines(object, "Columns.Strings"));
}

// ---------------------------------------------------------------- tiles and frames

TComponentTile::TComponentTile(const QByteArray &className, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // A fixed size also limits later resizes, so a stored width or height cannot stretch the tile.
    setFixedSize(Size, Size);
    // "CTimer" shows "Ti": the class without its first letter, two letters of it.
    FInitials = QString::fromLatin1(className.mid(1, 2));
}

// The frame is painted first and the initials over it. A class name of one letter leaves FInitials
// empty, and only the frame shows.
void TComponentTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, FInitials);
}

// Only the class name is fixed here; the object name is read at paint time, which lets Create set
// it after construction.
TLabelledFrame::TLabelledFrame(const QByteArray &className, QWidget *parent)
    : QFrame(parent), FClass(QString::fromLatin1(className))
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
}

// Built anew on each call, so a renamed object shows its new name at the next paint: Grid1 of
// class TMyGrid gives "Grid1: TMyGrid".
QString TLabelledFrame::Label() const { return objectName() + QStringLiteral(": ") + FClass; }

void TLabelledFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The inset of 3 pixels on each side keeps the wrapped text off the border: a frame of 100 by
    // 40 leaves 94 by 34 for it.
    painter.drawText(rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, Label());
}
