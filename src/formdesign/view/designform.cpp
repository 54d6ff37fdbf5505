/*
 * Shows the designed form as live widgets and answers which component lies at a point. A change in
 * the designer reaches Sync, which drops outdated widgets, sizes the form, refreshes the menu
 * strip and walks the component tree through SyncChildren. The widgets are kept by component name
 * in one map, which the hit tests read too, so they reflect the state after the last Sync. A
 * design surface covers the whole form and has to stay on top of the component widgets.
 */
#include "formdesign/view/designform.h"

#include "formdesign/components/view/componentwidgets.h"
#include "formdesign/components/view/notebookview.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/formlayout.h"
#include "formdesign/propertyvalues.h"
#include "formdesign/view/designsurface.h"
#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"

#include <QPainter>
#include <QSet>

TDesignMenuStrip::TDesignMenuStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DesignMenuStrip"));
    setAccessibleName(QStringLiteral("Main menu of the form"));
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

// Turns menu captions into plain text: a doubled ampersand becomes one, a single one only marks
// the shortcut letter and goes. The pairs are parked as the character 1 meanwhile, so "Save &&
// E&xit" becomes "Save & Exit". Without captions the strip hides itself.
void TDesignMenuStrip::SetCaptions(const QStringList &captions)
{
    FCaptions.clear();
    for (QString caption : captions)
        FCaptions << caption.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'))
                         .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    setAccessibleDescription(FCaptions.join(QStringLiteral(", ")));
    setVisible(!FCaptions.isEmpty());
    updateGeometry();
    update();
}

QSize TDesignMenuStrip::sizeHint() const { return {0, fontMetrics().height() + 6}; }

void TDesignMenuStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Captions start 6 pixels in and stand 14 apart: with widths of 30 and 40 the first is drawn
    // at 6 and the second at 50.
    int x = 6;
    for (const QString &caption : FCaptions) {
        const int width = fontMetrics().horizontalAdvance(caption);
        painter.drawText(QRect(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
        x += width + 14;
    }
}

TDesignForm::TDesignForm(QWidget *parent) : QWidget(parent), FSurface(new TDesignSurface(this, *this))
{
    setObjectName(QStringLiteral("DesignForm"));
    setAccessibleName(QStringLiteral("Design form"));
    setAutoFillBackground(true);
    resize(400, 300);
}

TDesignForm::~TDesignForm() = default;

void TDesignForm::SetDesigner(TFormDesigner *designer)
{
    // Cuts the connections from the old designer to this form, so that its later changes no longer
    // trigger Sync here.
    if (FDesigner)
        disconnect(FDesigner, nullptr, this, nullptr);
    FDesigner = designer;
    FSurface->SetDesigner(designer);
    if (designer) {
        connect(designer, &TDesignerHost::DesignChanged, this, &TDesignForm::Sync);
        designer->SetDesignedForm(this);
    }
    // With a null designer Sync returns at once, so the widgets already built stay as they are.
    Sync();
}

void TDesignForm::SetMenuStrip(TDesignMenuStrip *strip)
{
    FMenuStrip = strip;
    Sync();
}

// Follows the form's Menu property, an identifier that names another component, and lists the
// captions of that menu's direct items. The list is empty without a designer, without such a
// property, or when the named component is not a TMainMenu or a descendant. Items without a
// Caption are left out.
QStringList TDesignForm::MainMenuCaptions() const
{
    QStringList captions;
    if (!FDesigner)
        return captions;
    const TFormObject &form = FDesigner->Form();
    const TFormProperty *menu = form.Property("Menu");
    const TFormObject *bar = menu && menu->Value.Type == TFormValueType::fvIdent ? FDesigner->Document()->Find(menu->Value.Text)
                                                                                 : nullptr;
    if (!bar || !FDesigner->Document()->Registry().InheritsFrom(bar->ClassName, "TMainMenu"))
        return captions;
    for (const TFormObject &item : bar->Children)
        if (const TFormProperty *caption = item.Property("Caption"))
            captions << ToUnicode(caption->Value.StringBytes());
    return captions;
}

void TDesignForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FSurface->setGeometry(rect());
}

void TDesignForm::Sync()
{
    if (!FDesigner)
        return;
    const TFormObject &form = FDesigner->Form();
    const QSize client = DesignClientSize(form);
    setWindowTitle(ToUnicode(FDesigner->Document()->Registry().Value(form, "Caption").StringBytes()));
    // Widgets whose component went (or changed its class) go first.
    QSet<QByteArray> present;
    // Collects, at any depth, the names whose widget still fits the component's class. A component
    // renamed from Button1 to OkButton loses its old widget below and gets a new one in
    // SyncChildren.
    const std::function<void(const TFormObject &)> collect = [&](const TFormObject &o) {
        for (const TFormObject &c : o.Children) {
            // An unnamed block (a notebook's page) holds components of its own.
            if (QWidget *w = FWidgets.value(c.Name); !c.Name.isEmpty() && w && TComponentWidgets::ComponentClass(w) == c.ClassName)
                present.insert(c.Name);
            collect(c);
        }
    };
    collect(form);
    for (auto it = FWidgets.begin(); it != FWidgets.end();) {
        // Deleting a widget also deletes its child widgets, so a later entry may already be null;
        // deleting null does nothing, and the entry is dropped.
        if (!present.contains(it.key()) || !it.value()) {
            delete it.value().data();
            it = FWidgets.erase(it);
        } else {
            ++it;
        }
    }
    setFixedSize(client);
    if (FMenuStrip)
        FMenuStrip->SetCaptions(MainMenuCaptions());
    // At the top level the designed and the actual size are the same, so nothing has to be
    // stretched.
    SyncChildren(form, this, client, client);
    FSurface->setGeometry(rect());
    // A newly created child widget lies above its older siblings, so the surface is raised again
    // after each pass.
    FSurface->raise();
    FSurface->update();
}

// Brings the widgets of one container up to date and then descends into each placed child. The
// designed size is the one stored with the container, the actual size the one its widget has now;
// the layout needs both to place the children.
void TDesignForm::SyncChildren(const TFormObject &container, QWidget *host, QSize designed, QSize actual)
{
    const TFormClassRegistry &registry = FDesigner->Document()->Registry();
    const QHash<QByteArray, QRect> places = TFormLayout::Place(container, designed, actual, registry);
    // A notebook's pages are unnamed blocks: their controls live on the page widgets, which take
    // the notebook's whole area.
    if (auto *notebook = qobject_cast<TNotebookView *>(host)) {
        // The counter moves on only for TPage blocks, so the first block goes to page 0 and the
        // next to page 1; blocks beyond the widget's page count are skipped.
        int page = 0;
        for (const TFormObject &c : container.Children)
            if (c.Name.isEmpty() && c.ClassName.compare("TPage", Qt::CaseInsensitive) == 0 && page < notebook->count())
                SyncChildren(c, notebook->widget(page++), designed, actual);
    }
    for (const TFormObject &c : container.Children) {
        if (c.Name.isEmpty() || !registry.Find(c.ClassName))
            continue;
        // Objects inside a component that are no controls (a chart's series, a menu's items)
        // belong to it and are never designer objects of their own.
        if (host != this && !registry.InheritsFrom(c.ClassName, "TControl"))
            continue;
        QWidget *widget = FWidgets.value(c.Name);
        // A component moved to another container gets a new widget under the new host. The old one
        // takes its child widgets with it, and the recursion below builds them again.
        if (widget && widget->parentWidget() != host) {
            delete widget;
            widget = nullptr;
        }
        if (!widget) {
            widget = TComponentWidgets::Create(registry, c, host);
            FWidgets.insert(c.Name, widget);
        } else {
            TComponentWidgets::Apply(widget, registry, c);
        }
        if (places.contains(c.Name)) {
            widget->setGeometry(places.value(c.Name));
            // The geometry is set first, because widget->size() is passed on as the actual size. A
            // panel stored 100 wide but laid out 200 wide passes both widths down.
            SyncChildren(c, widget, TDesignDocument::StoredBounds(c).size(), widget->size());
        } else {
            // A non-visual component's tile stands where it was left.
            const QRect stored = TDesignDocument::StoredBounds(c);
            widget->move(stored.topLeft());
        }
        widget->show();
    }
}

// The rectangle is in the form's coordinates, however deep the widget is nested. A name without a
// widget, such as the form's own, gives the whole form.
QRect TDesignForm::ComponentRect(const QByteArray &name) const
{
    const QWidget *w = FWidgets.value(name);
    if (!w)
        return rect();
    return QRect(w->mapTo(this, QPoint(0, 0)), w->size());
}

QByteArray TDesignForm::ComponentAt(QPoint pos) const
{
    if (!FDesigner)
        return {};
    // The form itself is the answer when no widget contains the point.
    QByteArray best = FDesigner->Form().Name;
    int bestDepth = -1;
    const TDesignDocument &document = *FDesigner->Document();
    for (auto it = FWidgets.begin(); it != FWidgets.end(); ++it) {
        const QWidget *w = it.value();
        // Controls on a notebook page not shown are out of reach.
        if (!w || !w->isVisibleTo(this) || !ComponentRect(it.key()).contains(pos))
            continue;
        int depth = 0;
        // Counts the widget and its parents up to the form, so that a nested control beats its
        // container: a button on a panel scores 2, the panel 1.
        for (const QWidget *p = w; p && p != this; p = p->parentWidget())
            ++depth;
        // Tiles lie over the controls.
        const TFormObject *o = document.Find(it.key());
        // A tile directly on the form scores 1001 and so wins over a control nested four deep,
        // which scores 4.
        if (o && !document.IsVisual(o->ClassName))
            depth += 1000;
        if (depth > bestDepth) {
            bestDepth = depth;
            best = it.key();
        }
    }
    return best;
}

// Climbs from the component under the point to the nearest one that can hold others, starting with
// the component itself. A point on a button inside a panel gives the panel. If the climb finds no
// container or runs out of parents, the form is the answer.
QByteArray TDesignForm::ContainerAt(QPoint pos) const
{
    if (!FDesigner)
        return {};
    const TDesignDocument &document = *FDesigner->Document();
    QByteArray name = ComponentAt(pos);
    while (!name.isEmpty() && name != FDesigner->Form().Name) {
        const TFormObject *o = document.Find(name);
        if (o && document.IsContainer(o->ClassName))
            return name;
        name = document.ParentOf(name);
    }
    return FDesigner->Form().Name;
}
