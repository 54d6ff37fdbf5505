#pragma once

#include <QColor>
#include <QHash>
#include <QRect>
#include <QWidget>

class TComponentPlaces;
class TFormDesigner;

// The glass over the design form: it takes the mouse and the keyboard of the designed widgets,
// draws the selection with its grab handles, and turns what the user does into the designer's
// edits: a click selects (Shift adds or takes away), a drag moves the selection or, on a grab
// handle, sizes it, a drag on the form's free area draws a rubber band that selects what it
// touches, and a click while a palette class is pending inserts one there. Positions snap to
// the designer's grid. Keys: arrows move by a pixel, Shift+arrows size, Tab and Shift+Tab go
// through the components, Del deletes, Esc selects the parent.
class TDesignSurface : public QWidget
{
    Q_OBJECT
public:
    // A child of form, over the widgets places tells of.
    TDesignSurface(QWidget *form, TComponentPlaces &places);
    void SetDesigner(TFormDesigner *designer);

    static constexpr int HandleSize = 6;
    // The line drawn along the form's edge.
    static constexpr QColor BoundaryColor{0x80, 0x80, 0x80};
    // The grab handle under a point of the single selected control: 0..7 clockwise from the top
    // left corner, -1 for none.
    int HandleAt(QPoint pos) const;
    QRect RubberBand() const { return FBand; }

    // The clipboard commands on the selection: its form text goes to the clipboard, and pasted
    // text comes back as new components in the selected container.
    void Copy();
    void Cut();
    bool Paste();
    // Whether each has work now: a selection to copy or cut (cut from a design that takes
    // changes), components on the clipboard to paste.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;

signals:
    // A component was double-clicked (the code designer opens its default event).
    void ComponentDoubleClicked(const QByteArray &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class TDrag { None, Move, Size, Band };
    QByteArrayList MovableSelection() const;
    QRect HandleRect(const QRect &r, int index) const;
    void Step(bool forward);
    int Snap(int value) const;
    // Puts the widgets back where the design has them (after a refused edit).
    void Restore();

    TComponentPlaces *FForm;
    TFormDesigner *FDesigner = nullptr;
    TDrag FDrag = TDrag::None;
    QPoint FStart;
    int FHandle = -1;
    QRect FBand;
    QHash<QByteArray, QRect> FStartBounds; // stored bounds of the dragged components
    QHash<QByteArray, QRect> FNewBounds;
};
