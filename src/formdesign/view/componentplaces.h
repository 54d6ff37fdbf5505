#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>

class QWidget;

// Where the widgets of the designed components lie on the form being designed: what the design
// surface asks of the form it lies over (TDesignForm answers).
class TComponentPlaces
{
public:
    // The widget of a component (null for an unknown name or the form).
    virtual QWidget *ComponentWidget(const QByteArray &name) const = 0;
    // A component's rectangle in the form's coordinates (the form's own: its whole area).
    virtual QRect ComponentRect(const QByteArray &name) const = 0;
    // The innermost component at a point of the form (non-visual tiles first); the form's name
    // when no component is there.
    virtual QByteArray ComponentAt(QPoint pos) const = 0;
    // The innermost container (or the form) at a point.
    virtual QByteArray ContainerAt(QPoint pos) const = 0;
    // Brings the widgets in step with the designer's form.
    virtual void Sync() = 0;

protected:
    ~TComponentPlaces() = default;
};
