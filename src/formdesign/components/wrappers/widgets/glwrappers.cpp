/*
 * Paints a bevelled panel with a caption and runs a modal font dialog, each behind a wrapper that
 * exposes it to forms. The panel draws itself from its fields on every paint, working inwards from
 * the edge. The dialog object starts from its stored font, reports showing, applying and closing
 * through signals, and writes the user's choice back only after acceptance. Its wrapper turns
 * those signals into events once HookEvents has connected them.
 */
#include "formdesign/components/wrappers/widgets/glwrappers.h"

#include "formdesign/components/wrappers/canvasobject.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>

namespace {

// One bevel of the given cut and width, inside rect; answers the rectangle left inside it.
QRect PaintBevel(QPainter &p, QRect rect, int cut, int width)
{
    // A cut of bvNone takes no room at all, while bvSpace below still shrinks the rectangle but
    // draws nothing.
    if (cut == TPanelObject::bvNone || width <= 0)
        return rect;
    const bool raised = cut == TPanelObject::bvRaised;
    const QColor topLeft = raised ? TPanelObject::Highlight() : TPanelObject::Shadow();
    const QColor bottomRight = raised ? TPanelObject::Shadow() : TPanelObject::Highlight();
    // Each pass paints a ring one pixel thick and steps inside it, so a width of 2 turns 10x10
    // into 6x6. The loop ends early once a side is down to one pixel.
    for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
        if (cut != TPanelObject::bvSpace) {
            p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
            p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
            // Painted after the top and left lines, so the top right and bottom left corners take
            // this colour.
            p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
            p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        }
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

} // namespace

TPanelObject::TPanelObject(QWidget *parent) : TControlObject(parent)
{
    SetColor(0xC0C0C0);
    setAccessibleName(QStringLiteral("Panel"));
    // A panel takes the focus when clicked but is no tab stop until it is made one.
    setFocusPolicy(Qt::ClickFocus);
}

// The frame is built from outside in, each step shrinking r for the next: black line, outer bevel,
// BorderWidth gap, inner bevel, text. A 100x50 panel with the line, both bevels 1 wide and a
// BorderWidth of 2 leaves 98x48, 96x46, 92x42 and at last 90x40 for the text.
void TPanelObject::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, TCanvasObject::ToQColor(Color()));
    if (BorderStyle == 1) { // bsSingle
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::black);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::black);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::black);
        r.adjust(1, 1, -1, -1);
    }
    r = PaintBevel(p, r, BevelOuter, BevelWidth);
    r.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
    r = PaintBevel(p, r, BevelInner, BevelWidth);
    if (Text.isEmpty())
        return;
    // Any value other than left or right is centred.
    const int align = Alignment == taLeftJustify ? Qt::AlignLeft : Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    p.setPen(TCanvasObject::ToQColor(Font()->Color()));
    p.drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine, Text);
}

TMGLPanel::TMGLPanel(QObject *owner) : TMWinControl(owner)
{
    // A windowed control that owns the wrapper is the panel's parent.
    QWidget *parent = qobject_cast<QWidget *>(owner);
    if (auto *c = qobject_cast<TMControl *>(owner))
        parent = c->Control();
    FPanel = new TPanelObject(parent);
    // The panel goes with its wrapper.
    connect(this, &QObject::destroyed, FPanel.data(), [panel = FPanel] { delete panel.data(); });
    SetWrappedObject(FPanel);
}

TFontDialogObject::TFontDialogObject(QObject *parent) : QObject(parent), FFont(new TFontObject(this)) {}

bool TFontDialogObject::Execute()
{
    QFont initial(FFont->Name());
    // The stored height may be negative, so -16 opens the dialog at 16 pixels; a height of 0
    // becomes 1 because Qt takes only pixel sizes above zero.
    initial.setPixelSize(std::max(1, std::abs(FFont->Height())));
    initial.setBold(FFont->Style() & TFontObject::fsBold);
    initial.setItalic(FFont->Style() & TFontObject::fsItalic);
    QFontDialog dialog(initial);
    dialog.setAccessibleName(QStringLiteral("Font"));
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *apply = buttons->addButton(QDialogButtonBox::Apply);
        apply->setAccessibleName(QStringLiteral("Apply"));
        // Apply only emits the signal; FFont is not written until the dialog has been accepted.
        connect(apply, &QPushButton::clicked, this, &TFontDialogObject::Applied);
    }
    // Set before Shown_ so that its listeners can reach the dialog through Shown(), and cleared
    // before Closed. The dialog lives on this stack frame, so the pointer must not be kept.
    FShown = &dialog;
    emit Shown_();
    const bool ok = dialog.exec() == QDialog::Accepted;
    FShown = nullptr;
    // Sent on cancel too, and before the choice is stored, so a listener still finds the old font
    // here.
    emit Closed();
    if (ok) {
        const QFont chosen = dialog.selectedFont();
        FFont->SetName(chosen.family());
        // pixelSize() is -1 for a font set in points; the point size is then rounded to the
        // nearest whole number, 9.75 becoming 10.
        if (chosen.pixelSize() > 0)
            FFont->SetHeight(-chosen.pixelSize());
        else
            FFont->SetSize(int(chosen.pointSizeF() + 0.5));
        FFont->SetStyle((chosen.bold() ? TFontObject::fsBold : 0) | (chosen.italic() ? TFontObject::fsItalic : 0)
                        | (chosen.underline() ? TFontObject::fsUnderline : 0)
                        | (chosen.strikeOut() ? TFontObject::fsStrikeOut : 0));
    }
    return ok;
}

TMGL::TMGL(QObject *owner) : TMComponent(owner), FDialog(new TFontDialogObject(this)), FFont(new TMFont(this))
{
    SetWrappedObject(FDialog);
}

void TMGL::HookEvents()
{
    TMComponent::HookEvents();
    // Dropping the old connections first lets HookEvents run again without each signal being
    // forwarded twice.
    for (const auto &c : std::as_const(FHooks))
        disconnect(c);
    FHooks.clear();
    FHooks << connect(FDialog, &TFontDialogObject::Applied, this, [this] {
        if (!OnEvent)
            return;
        QByteArray args = EventArgs({0});
        Forward(QStringLiteral("OnApply"), args);
    });
    FHooks << connect(FDialog, &TFontDialogObject::Shown_, this, [this] { ForwardWithOref(QStringLiteral("OnShow")); });
    FHooks << connect(FDialog, &TFontDialogObject::Closed, this, [this] { ForwardWithOref(QStringLiteral("OnClose")); });
    FFont->AttachFont(FDialog->Font());
}

void TMGL::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    // Not guarded: a failure of the dialog reaches the caller.
    if (methodName == "Execute") {
        // Blocks until the dialog closes, so OnShow, OnApply and OnClose are all forwarded before
        // the result is set.
        result = BoolToText(FDialog->Execute());
        return;
    }
    TMComponent::CallMethod(methodName, args, result);
}
