#pragma once

#include "formdesign/designerhost.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The component palette below its widgets: the categories of palette classes with their image
// indexes, the names between palette classes and server classes, the glyph lookup and the
// pending class.

struct TPaletteItem
{
    QByteArray ClassName; // palette class ("CEdit")
    int ImageIndex = -1;  // index in the palette's image list
};

struct TPalettePage
{
    QString Caption;
    QList<TPaletteItem> Items;
};

// The six categories in palette order, 71 classes in all.
const QList<TPalettePage> &StandardPalette();
// The categories the palette's menu offers before the first fill.
QStringList InitialPaletteCategories();
// The palette class of an image index, empty when no item has it.
QByteArray PaletteClassOfImage(int ImageIndex);

// The server class of a palette class: "%TM" + the name without its first letter ("CEdit" ->
// "%TMEdit").
QByteArray ServerControlClassName(const QByteArray &Name);
// The palette class of a server class: "C" + the name from its fourth character ("%TMEdit" ->
// "CEdit").
QByteArray ControlClassFromServerClass(const QByteArray &Name);

// The image of a component's class: the first palette item, pages and items in order, whose
// name less its first letter equals the class name less its first letter (TTimer -> CTimer's);
// -1 when none.
int PaletteGlyphIndex(const QByteArray &ClassName);

// The pending palette class and the state of the class buttons, shared by the palette's widgets
// and the design surface.
class TComponentPalette : public TPaletteSource
{
public:
    TComponentPalette();

    // ---- The category shown
    int PageIndex() const { return FPage; }
    const TPalettePage &Page() const;
    // Shows a category: every button up, nothing pending. Out-of-range indexes are ignored.
    void ShowPage(int Index);
    // Width of the button panel of the page shown: 27 pixels a class.
    int PanelWidth() const;
    static constexpr int ButtonSize = 27;

    // ---- Buttons (one group: at most one down; all may be up)
    // The button of the k-th class of the page was clicked: it goes down (another one up) and
    // its class becomes pending. A click on the button that is down lifts it.
    void ClassButtonClicked(int Index);
    // The index of the button down, -1 when all are up (the arrow is down).
    int DownButton() const { return FDown; }
    bool ArrowDown() const { return FDown < 0; }
    // The arrow: the pending class is cleared and every class button goes up.
    void ArrowClicked();

    // ---- TPaletteSource
    QByteArray PendingClass() const override { return FPending; }
    void ComponentInserted() override { ArrowClicked(); }
    int GlyphIndex(const QByteArray &ClassName) const override { return PaletteGlyphIndex(ClassName); }

    // Called after every change of the buttons or the pending class (the widgets follow).
    std::function<void()> OnChanged;

private:
    void Changed();

    int FPage = 0;
    int FDown = -1;
    QByteArray FPending;
};
