#pragma once

#include "platform/forms/formobject.h"

#include <QStringList>

class TFormClassRegistry;

// The serial ports the machine has, as the port component's Port drop-down offers them. The
// studio asks the serial port layer; tests put a list of their own in its place.
class TComPortList
{
public:
    virtual ~TComPortList() = default;
    virtual QStringList PortNames() const = 0;
};

// The studio's own editors of some properties in the object inspector, chosen by the component's
// class (descendants included) and the property's name:
// - SeriesList of a chart: a dialog button (the series list editor), shown as
//   "(TMChartSeriesList)"; the value is never typed.
// - Port of the port component: a drop-down of the machine's port names, sorted; several
//   components take a name at once.
// - ActivePage of a notebook: a drop-down of its pages; choosing one makes it the shown page.
class TStudioPropertyEditors
{
public:
    enum TKind { skNone, skSeriesList, skComPort, skActivePage };

    static TKind KindOf(const TFormClassRegistry &registry, const QByteArray &className, const QByteArray &path);

    // The captions of a notebook's pages, in page order.
    static QStringList NotebookPages(const TFormObject &notebook);
    // The caption of the page the notebook shows; "Unknown" without a notebook or such a page.
    static QString ActivePage(const TFormClassRegistry &registry, const TFormObject *notebook);
    // The page index of a caption, -1 when the notebook has no such page.
    static int PageIndexOf(const TFormObject &notebook, const QString &caption);
};
