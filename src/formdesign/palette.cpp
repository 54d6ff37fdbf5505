/*
 * Holds the table of palette classes and the state of the palette's buttons. The table is turned
 * into pages once, and the lookups by image index and by class name search those pages in order,
 * so the first match wins. TComponentPalette keeps the page shown, the button down and the pending
 * class in step: each accepted click or page change updates them together and then calls
 * OnChanged. The design surface reads the pending class through TPaletteSource and reports an
 * insertion, which lifts the button again.
 */
#include "formdesign/palette.h"

#include "formdesign/generator/dfmanalyzer.h"

namespace {

// The order of pages and items matters: a button index is a position in its page, and the lookups
// return the first match. A class added in the middle therefore shifts the button indexes after
// it.
QList<TPalettePage> BuildPalette()
{
    const struct
    {
        const char *caption;
        std::initializer_list<std::pair<const char *, int>> items;
    } table[] = {
        {"Standard",
         {{"CMainMenu", 0}, {"CPopupMenu", 1}, {"CLabel", 2}, {"CEdit", 3}, {"CMemo", 4}, {"CButton", 5},
          {"CCheckBox", 6}, {"CRadioButton", 7}, {"CListBox", 8}, {"CComboBox", 9}, {"CScrollBar", 41},
          {"CGroupBox", 18}, {"CRadioGroup", 10}, {"CPanel", 11}, {"CStringGrid", 19}, {"CButtonGrid", 16},
          {"CRxDrawGrid", 45}, {"CLocator", 17}}},
        {"Additional",
         {{"CImage", 42}, {"CImageList", 13}, {"CTimer", 15}, {"CShape", 43}, {"CPaintBox", 38}, {"CRichEdit", 40},
          {"COleContainer", 44}, {"CSplitter", 22}, {"CCheckListBox", 34}, {"CDateEdit", 35}, {"CNumberEdit", 68},
          {"CScrollBox", 50}, {"CChart", 51}, {"CBevel", 52}, {"CComPort", 55}}},
        {"Win32",
         {{"CTreeView", 20}, {"CListView", 21}, {"CTabControl", 25}, {"CPageControl", 24}, {"CNotebook", 23},
          {"CTabSet", 26}, {"CStatusBar", 29}, {"CSpeedButton", 30}, {"CDock", 31}, {"CToolbar", 32},
          {"CToolbarSep", 33}, {"CProgressBar", 39}, {"CTrackBar", 37}}},
        {"Report",
         {{"CFReport", 27}, {"CCompositeReport", 57}, {"CFDesigner", 72}, {"CDataSet", 28}, {"CDataSource", 36},
          {"CClientDataSet", 56}}},
        {"Data Controls",
         {{"CDBGrid", 71}, {"CDBEdit", 58}, {"CDBLabel", 59}, {"CDBImage", 60}, {"CDBCheckBox", 61},
          {"CDBComboBox", 62}, {"CDBListBox", 63}, {"CDBMemo", 64}, {"CDBLookupListBox", 65},
          {"CDBLookupComboBox", 66}, {"CDBRadioGroup", 67}, {"CDBDateEdit", 69}, {"CDBNumberEdit", 70}}},
        {"Dialogs",
         {{"COpenDialog", 53}, {"CSaveDialog", 54}, {"CFontDialog", 47}, {"CColorDialog", 49}, {"CPrintDialog", 48},
          {"CPrinterSetupDialog", 46}}},
    };
    QList<TPalettePage> pages;
    for (const auto &page : table) {
        TPalettePage p{QString::fromLatin1(page.caption), {}};
        for (const auto &[name, image] : page.items)
            p.Items.append({QByteArray(name), image});
        pages.append(p);
    }
    return pages;
}

} // namespace

const QList<TPalettePage> &StandardPalette()
{
    // Built on the first call and kept until the program ends, so the references that Page() hands
    // out stay valid.
    static const QList<TPalettePage> pages = BuildPalette();
    return pages;
}

QStringList InitialPaletteCategories()
{
    return {QStringLiteral("Standard"), QStringLiteral("Additional"), QStringLiteral("Win32")};
}

QByteArray PaletteClassOfImage(int ImageIndex)
{
    for (const TPalettePage &page : StandardPalette())
        for (const TPaletteItem &item : page.Items)
            if (item.ImageIndex == ImageIndex)
                return item.ClassName;
    return {};
}

QByteArray ServerControlClassName(const QByteArray &Name) { return TDFMAnalyzer::ServerControlClassName(Name); }

QByteArray ControlClassFromServerClass(const QByteArray &Name) { return 'C' + Name.mid(3); }

int PaletteGlyphIndex(const QByteArray &ClassName)
{
    // Only the first letter is dropped and the rest must match in case: "TTimer" gives "Timer",
    // which matches "CTimer" and returns 15.
    const QByteArray tail = ClassName.mid(1);
    for (const TPalettePage &page : StandardPalette())
        for (const TPaletteItem &item : page.Items)
            if (item.ClassName.mid(1) == tail)
                return item.ImageIndex;
    return -1;
}

TComponentPalette::TComponentPalette() = default;

const TPalettePage &TComponentPalette::Page() const { return StandardPalette().at(FPage); }

void TComponentPalette::ShowPage(int Index)
{
    // FPage must remain a valid position, because Page() reads it with at() and no check of its
    // own.
    if (Index < 0 || Index >= StandardPalette().size())
        return;
    FPage = Index;
    FDown = -1;
    FPending.clear();
    Changed();
}

int TComponentPalette::PanelWidth() const { return ButtonSize * int(Page().Items.size()); }

void TComponentPalette::ClassButtonClicked(int Index)
{
    if (Index < 0 || Index >= Page().Items.size())
        return;
    // This test must come before FDown is set, or a second click could not be told from a first
    // one.
    if (FDown == Index) {
        ArrowClicked();
        return;
    }
    FDown = Index;
    // The class is read back from the button's tooltip, the server class, as the user sees it.
    FPending = ControlClassFromServerClass(ServerControlClassName(Page().Items[Index].ClassName));
    Changed();
}

void TComponentPalette::ArrowClicked()
{
    // Also reached through ComponentInserted, so a chosen class serves for one insertion and must
    // be clicked again for the next.
    FDown = -1;
    FPending.clear();
    Changed();
}

void TComponentPalette::Changed()
{
    // The callback is optional, and calling an empty std::function would throw.
    if (OnChanged)
        OnChanged();
}
