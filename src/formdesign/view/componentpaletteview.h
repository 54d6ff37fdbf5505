#pragma once

#include "formdesign/palette.h"

#include <QList>
#include <QWidget>

class QMenu;
class QScrollArea;
class QToolButton;

// The palette's widgets, placed in the main window's palette tool window: the category button
// tbCategories with its menu pmCategories, the arrow tbArrow and the page scroller psPalletePage
// whose panel pnlControls holds one button per class of the category shown. Each class button
// shows its glyph, has the server class as its tooltip ("%TMEdit") and the palette class as its
// accessible name ("CEdit").
class TComponentPaletteView : public QWidget
{
    Q_OBJECT
public:
    explicit TComponentPaletteView(TComponentPalette &palette, QWidget *parent = nullptr);

    // The palette of a Design page being shown: one menu item per category, the first one shown.
    void FillAndShowFirst();
    // The menu items of the categories (caption, tag = page index).
    void FillPaletteCategories();
    void ShowPalettePage(int Index);

    QToolButton *CategoriesButton() const { return FCategories; }
    QToolButton *ArrowButton() const { return FArrow; }
    QMenu *CategoriesMenu() const { return FMenu; }
    QWidget *ControlsPanel() const { return FPanel; }
    const QList<QToolButton *> &PaletteButtons() const { return FButtons; }

private:
    void Sync();

    TComponentPalette &FPalette;
    QToolButton *FCategories = nullptr;
    QToolButton *FArrow = nullptr;
    QMenu *FMenu = nullptr;
    QScrollArea *FScroller = nullptr;
    QWidget *FPanel = nullptr;
    QList<QToolButton *> FButtons;
};
