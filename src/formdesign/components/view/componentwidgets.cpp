#include "formdesign/components/view/componentwidgets.h"

#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"
#include "platform/gui/packwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

namespace {

const char *const ClassProperty = "componentClass";

using TMaker = std::function<QWidget *(QWidget *)>;

template <class W> TMaker Make() { return [](QWidget *parent) { return new W(parent); }; }

// The library and pack bases, most specific first, with the widget that shows them.
const QList<std::pair<const char *, TMaker>> &Makers()
{
    static const QList<std::pair<const char *, TMaker>> makers = {
        {"TCheckListBox", Make<QListWidget>()},
        {"TListBox", Make<QListWidget>()},
        {"TComboBox", [](QWidget *p) {
             auto *combo = new QComboBox(p);
             combo->setEditable(true);
             return combo;
         }},
        {"TMemo", Make<QPlainTextEdit>()},
        {"TRichEdit", Make<QPlainTextEdit>()},
        {"TDateEdit", Make<TRxDateEditWidget>()},
        {"TRxCalcEdit", Make<TRxCalcEditWidget>()},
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
    };
    return makers;
}

// Controls that wait for widgets of their own: data-aware, grids, chart, wrappers and the rest.
const char *const FrameBases[] = {"TDBEdit", "TDBCheckBox", "TDBComboBox", "TDBDateEdit", "TDBImage", "TDBLabel",
                                  "TDBListBox", "TDBLookupComboBox", "TDBLookupListBox", "TDBMemo",
                                  "TDBNumberEdit", "TDBRadioGroup", "TCustomGrid", "TCustomChart", "TMGL",
                                  "TMGLPanel", "TLocator"};

QStringList Strings(const TFormObject &object, const char *name)
{
    QStringList lines;
    if (const TFormProperty *p = object.Property(name))
        for (const TFormValue &item : p->Value.Items)
            lines << ToUnicode(item.StringBytes());
    return lines;
}

} // namespace

bool TComponentWidgets::ShowsAsFrame(const TFormClassRegistry &registry, const QByteArray &className)
{
    for (const char *base : FrameBases)
        if (registry.InheritsFrom(className, base))
            return true;
    for (const auto &maker : Makers())
        if (registry.InheritsFrom(className, maker.first))
            return false;
    return true;
}

QByteArray TComponentWidgets::ComponentClass(const QWidget *widget)
{
    return widget ? widget->property(ClassProperty).toByteArray() : QByteArray();
}

QWidget *TComponentWidgets::Create(const TFormClassRegistry &registry, const TFormObject &object, QWidget *parent)
{
    QWidget *widget = nullptr;
    if (!registry.InheritsFrom(object.ClassName, "TControl")) {
        widget = new TComponentTile(object.ClassName, parent);
    } else if (ShowsAsFrame(registry, object.ClassName)) {
        widget = new TLabelledFrame(object.ClassName, parent);
    } else {
        for (const auto &maker : Makers())
            if (registry.InheritsFrom(object.ClassName, maker.first)) {
                widget = maker.second(parent);
                break;
            }
    }
    if (!widget)
        widget = new TLabelledFrame(object.ClassName, parent);
    widget->setObjectName(QString::fromLatin1(object.Name));
    widget->setProperty(ClassProperty, object.ClassName);
    widget->setAccessibleName(QString::fromLatin1(object.Name));
    // The design surface takes the mouse and the keyboard; the component only shows itself.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
    Apply(widget, registry, object);
    return widget;
}

void TComponentWidgets::Apply(QWidget *widget, const TFormClassRegistry &registry, const TFormObject &object)
{
    const auto text = [&](const char *name) { return ToUnicode(registry.Value(object, name).StringBytes()); };
    const QString caption = text("Caption");
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(caption);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(caption);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(text("Text"));
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        memo->setPlainText(Strings(object, "Lines.Strings").join(QLatin1Char('\n')));
    else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        list->clear();
        list->addItems(Strings(object, "Items.Strings"));
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        combo->clear();
        combo->addItems(Strings(object, "Items.Strings"));
        combo->setEditText(text("Text"));
    }
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        check->setChecked(registry.Value(object, "Checked").Type == TFormValueType::fvTrue);
    if (auto *radio = qobject_cast<QRadioButton *>(widget))
        radio->setChecked(registry.Value(object, "Checked").Type == TFormValueType::fvTrue);
    if (auto *bar = qobject_cast<QProgressBar *>(widget))
        bar->setValue(int(registry.Value(object, "Position").Int));
}

// ---------------------------------------------------------------- tiles and frames

TComponentTile::TComponentTile(const QByteArray &className, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setFixedSize(Size, Size);
    // "CTimer" shows "Ti": the class without its first letter, two letters of it.
    FInitials = QString::fromLatin1(className.mid(1, 2));
}

void TComponentTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, FInitials);
}

TLabelledFrame::TLabelledFrame(const QByteArray &className, QWidget *parent)
    : QFrame(parent), FClass(QString::fromLatin1(className))
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
}

QString TLabelledFrame::Label() const { return objectName() + QStringLiteral(": ") + FClass; }

void TLabelledFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, Label());
}
