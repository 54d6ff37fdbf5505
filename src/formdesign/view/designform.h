#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class TDesignSurface;
class TFormDesigner;
struct TFormObject;

// The form being designed, shown inside the "Design" page's scroll box: the widgets of the
// designed components placed by their stored pixels and the Align and Anchors rules, under the
// design surface that takes the mouse and the keyboard. It follows the designer's form: every
// change, undo and load brings the widgets in step with the data.
class TDesignForm : public QWidget
{
    Q_OBJECT
public:
    explicit TDesignForm(QWidget *parent = nullptr);
    ~TDesignForm() override;

    void SetDesigner(TFormDesigner *designer);
    TFormDesigner *Designer() const { return FDesigner; }
    TDesignSurface *Surface() const { return FSurface; }

    // The widget of a component (null for an unknown name or the form).
    QWidget *ComponentWidget(const QByteArray &name) const { return FWidgets.value(name); }
    int ComponentCount() const { return int(FWidgets.size()); }
    // A component's rectangle in the form's coordinates (the form's own: its whole area).
    QRect ComponentRect(const QByteArray &name) const;
    // The innermost component at a point of the form (non-visual tiles first); the form's name
    // when no component is there.
    QByteArray ComponentAt(QPoint pos) const;
    // The innermost container (or the form) at a point.
    QByteArray ContainerAt(QPoint pos) const;
    // Brings the widgets in step with the designer's form.
    void Sync();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void SyncChildren(const TFormObject &container, QWidget *host, QSize designed, QSize actual);

    TFormDesigner *FDesigner = nullptr;
    TDesignSurface *FSurface = nullptr;
    QHash<QByteArray, QPointer<QWidget>> FWidgets;
};
