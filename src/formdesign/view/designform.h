#pragma once

#include "formdesign/view/componentplaces.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class TDesignSurface;
class TFormDesigner;
struct TFormObject;

// The main menu of the form being designed, drawn as the form shows it: a strip above the
// form's client area with the captions of the menu's items (mnemonic marks taken out). It only
// shows: the items are designed in the menu designer, and the strip takes no keys from the
// studio's own menu.
class TDesignMenuStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TDesignMenuStrip(QWidget *parent = nullptr);
    void SetCaptions(const QStringList &captions);
    const QStringList &Captions() const { return FCaptions; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList FCaptions;
};

// The form being designed, shown inside the "Design" page's scroll box: the widgets of the
// designed components placed by their stored pixels and the Align and Anchors rules, under the
// design surface that takes the mouse and the keyboard. It follows the designer's form: every
// change, undo and load brings the widgets in step with the data.
class TDesignForm : public QWidget, public TComponentPlaces
{
    Q_OBJECT
public:
    explicit TDesignForm(QWidget *parent = nullptr);
    ~TDesignForm() override;

    void SetDesigner(TFormDesigner *designer);
    // The strip that shows the form's main menu (the form named by its Menu property); hidden
    // while the form has none.
    void SetMenuStrip(TDesignMenuStrip *strip);
    // The captions of the items of the form's main menu, as stored.
    QStringList MainMenuCaptions() const;
    TFormDesigner *Designer() const { return FDesigner; }
    TDesignSurface *Surface() const { return FSurface; }

    // TComponentPlaces
    QWidget *ComponentWidget(const QByteArray &name) const override { return FWidgets.value(name); }
    QRect ComponentRect(const QByteArray &name) const override;
    QByteArray ComponentAt(QPoint pos) const override;
    QByteArray ContainerAt(QPoint pos) const override;
    void Sync() override;
    int ComponentCount() const { return int(FWidgets.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void SyncChildren(const TFormObject &container, QWidget *host, QSize designed, QSize actual);

    TFormDesigner *FDesigner = nullptr;
    TDesignSurface *FSurface = nullptr;
    QPointer<TDesignMenuStrip> FMenuStrip;
    QHash<QByteArray, QPointer<QWidget>> FWidgets;
};
