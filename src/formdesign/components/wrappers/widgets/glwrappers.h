#pragma once

// The panel and font dialog wrappers, and the palette classes CGLPanel and CGL on top of them:
// the only wrappers a stored form in the designer creates.

#include "formdesign/components/wrappers/propertywrappers.h"
#include "formdesign/components/wrappers/widgets/controlwrappers.h"

#include <QFontDialog>

// A panel: a control with painted bevels and its caption.
class TPanelObject : public TControlObject
{
    Q_OBJECT
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    explicit TPanelObject(QWidget *parent = nullptr);
    int BorderStyle = 0; // bsNone
    int Alignment = taCenter;
    bool FullRepaint = true;
    bool Locked = false;
    static QColor Highlight() { return QColor(255, 255, 255); }
    static QColor Shadow() { return QColor(128, 128, 128); }

protected:
    void paintEvent(QPaintEvent *e) override;
};

class TMGLPanel : public TMWinControl
{
    Q_OBJECT
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool FullRepaint READ FullRepaint WRITE SetFullRepaint)
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
public:
    explicit TMGLPanel(QObject *owner = nullptr);
    TPanelObject *Panel() const { return FPanel; }
    int BorderStyle() const { return FPanel ? FPanel->BorderStyle : 0; }
    void SetBorderStyle(int v) { if (FPanel) { FPanel->BorderStyle = v; FPanel->update(); } }
    int Alignment() const { return FPanel ? FPanel->Alignment : 0; }
    void SetAlignment(int v) { if (FPanel) { FPanel->Alignment = v; FPanel->update(); } }
    bool FullRepaint() const { return FPanel && FPanel->FullRepaint; }
    void SetFullRepaint(bool v) { if (FPanel) FPanel->FullRepaint = v; }
    bool Locked() const { return FPanel && FPanel->Locked; }
    void SetLocked(bool v) { if (FPanel) FPanel->Locked = v; }

private:
    QPointer<TPanelObject> FPanel;
};

// A font dialog: QFontDialog with an Apply button, run modally by Execute.
class TFontDialogObject : public QObject
{
    Q_OBJECT
public:
    explicit TFontDialogObject(QObject *parent = nullptr);
    TFontObject *Font() const { return FFont; }
    int Device = 0;
    int MaxFontSize = 0;
    int MinFontSize = 0;
    int Options = 0;
    bool Ctl3D = true;
    int HelpContext = 0;
    // True when the user confirmed; the font then takes the chosen one.
    bool Execute();
    QFontDialog *Shown() const { return FShown; }

signals:
    void Applied();
    void Shown_();
    void Closed();

private:
    TFontObject *FFont;
    QPointer<QFontDialog> FShown;
};

class TMGL : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int Device READ Device WRITE SetDevice)
    Q_PROPERTY(TMFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(int MaxFontSize READ MaxFontSize WRITE SetMaxFontSize)
    Q_PROPERTY(int MinFontSize READ MinFontSize WRITE SetMinFontSize)
    Q_PROPERTY(int Options READ Options WRITE SetOptions)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
public:
    explicit TMGL(QObject *owner = nullptr);
    TFontDialogObject *Dialog() const { return FDialog; }
    void HookEvents() override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    int Device() const { return FDialog->Device; }
    void SetDevice(int v) { FDialog->Device = v; }
    TMFont *Font() const { return FFont; }
    void SetFont(TMFont *) {} // the dialog's font is the user's choice
    int MaxFontSize() const { return FDialog->MaxFontSize; }
    void SetMaxFontSize(int v) { FDialog->MaxFontSize = v; }
    int MinFontSize() const { return FDialog->MinFontSize; }
    void SetMinFontSize(int v) { FDialog->MinFontSize = v; }
    int Options() const { return FDialog->Options; }
    void SetOptions(int v) { FDialog->Options = v; }
    bool Ctl3D() const { return FDialog->Ctl3D; }
    void SetCtl3D(bool v) { FDialog->Ctl3D = v; }
    int HelpContext() const { return FDialog->HelpContext; }
    void SetHelpContext(int v) { FDialog->HelpContext = v; }

private:
    TFontDialogObject *FDialog;
    TMFont *FFont;
    QList<QMetaObject::Connection> FHooks;
};

// The palette classes of a designed form built on them: they add what the form generator reads.
class CGLPanel : public TMGLPanel
{
    Q_OBJECT
    Q_PROPERTY(QString ControlClass MEMBER ControlClass)
    Q_PROPERTY(bool Static MEMBER Static)
public:
    using TMGLPanel::TMGLPanel;
    QString ControlClass;
    bool Static = false;
};

class CGL : public TMGL
{
    Q_OBJECT
    Q_PROPERTY(QString ControlClass MEMBER ControlClass)
    Q_PROPERTY(bool Static MEMBER Static)
public:
    using TMGL::TMGL;
    QString ControlClass;
    bool Static = false;
};
