#pragma once

#include "platform/forms/formobject.h"

#include <QFrame>

class TFormClassRegistry;
class TMComponent;

// The widgets that show the components of a designed form, built from the class registry's
// descriptors: a control of the class library or of a pack shows as the matching widget, the
// data-aware controls as themselves with no data source, the button grid, data grid and draw
// grid as themselves with their stored columns, the panel of the wrapper layer as its wrapper's
// control, the chart as its Qt Charts view with its series, a notebook as its stack of pages, the
// other grids as a frame labelled with their name and class, and a non-visual component (the
// locator among them, and the wrapper layer's font dialog) as a small tile.
class TComponentWidgets
{
public:
    // A widget for the component, named after it; its class name is in the property
    // "componentClass".
    static QWidget *Create(const TFormClassRegistry &registry, const TFormObject &object, QWidget *parent);
    // Shows the component's texts and states on its widget.
    static void Apply(QWidget *widget, const TFormClassRegistry &registry, const TFormObject &object);
    // Whether the class shows as a labelled frame (no widget of its own yet).
    static bool ShowsAsFrame(const TFormClassRegistry &registry, const QByteArray &className);
    static QByteArray ComponentClass(const QWidget *widget);
    // The wrapper behind a widget the wrapper layer made; nullptr for the others.
    static TMComponent *Wrapper(const QWidget *widget);
};

// A non-visual component on the design form: a square with the class's initials and its name
// below.
class TComponentTile : public QFrame
{
    Q_OBJECT
public:
    TComponentTile(const QByteArray &className, QWidget *parent);
    static constexpr int Size = 28;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FInitials;
};

// A control shown by its name and class until a widget of its own exists.
class TLabelledFrame : public QFrame
{
    Q_OBJECT
public:
    TLabelledFrame(const QByteArray &className, QWidget *parent);
    QString Label() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FClass;
};
