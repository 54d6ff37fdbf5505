/*
 * Shows the pages of a component palette as a row of toggle buttons and hands clicks on them to
 * the palette object. That object holds the state: which page is shown and which button is down.
 * Sync copies the state to the buttons, both after a page is built and whenever the palette calls
 * OnChanged. The constructor leaves the page empty; FillAndShowFirst fills the menu and builds the
 * first page.
 */
#include "formdesign/view/componentpaletteview.h"

#include "formdesign/view/paletteglyphs.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

TComponentPaletteView::TComponentPaletteView(TComponentPalette &palette, QWidget *parent)
    : QWidget(parent), FPalette(palette)
{
    setObjectName(QStringLiteral("PaletteView"));
    setAccessibleName(QStringLiteral("Component palette"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    FCategories = new QToolButton(this);
    FCategories->setObjectName(QStringLiteral("tbCategories"));
    FCategories->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FCategories->setFixedWidth(95);
    QFont bold = FCategories->font();
    bold.setBold(true);
    FCategories->setFont(bold);
    // Named by its caption, the category shown; the tool tip says what the button is for.
    FCategories->setToolTip(QStringLiteral("Components categories"));
    FCategories->setPopupMode(QToolButton::InstantPopup);
    FMenu = new QMenu(FCategories);
    FMenu->setObjectName(QStringLiteral("pmCategories"));
    FMenu->setAccessibleName(QStringLiteral("Components categories"));
    FCategories->setMenu(FMenu);
    // Before the first fill the menu offers the form's own three items; the first two only name
    // the category.
    const QStringList initial = InitialPaletteCategories();
    for (int i = 0; i < initial.size(); ++i) {
        QAction *action = FMenu->addAction(initial[i]);
        if (i < 2)
            connect(action, &QAction::triggered, this, [this, caption = initial[i]] { FCategories->setText(caption); });
    }
    FCategories->setText(initial.first());
    layout->addWidget(FCategories);

    FArrow = new QToolButton(this);
    FArrow->setObjectName(QStringLiteral("tbArrow"));
    FArrow->setCheckable(true);
    FArrow->setChecked(true);
    FArrow->setFixedWidth(28);
    FArrow->setText(QStringLiteral("\u2196"));
    FArrow->setToolTip(QStringLiteral("Select"));
    FArrow->setAccessibleName(QStringLiteral("Arrow"));
    connect(FArrow, &QToolButton::clicked, this, [this] { FPalette.ArrowClicked(); });
    layout->addWidget(FArrow);

    FScroller = new QScrollArea(this);
    FScroller->setObjectName(QStringLiteral("psPalletePage"));
    FScroller->setAccessibleName(QStringLiteral("Palette page"));
    FScroller->setFrameShape(QFrame::NoFrame);
    FScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroller->setFixedHeight(TComponentPalette::ButtonSize + 2);
    FPanel = new QWidget;
    FPanel->setObjectName(QStringLiteral("pnlControls"));
    FPanel->setAccessibleName(QStringLiteral("Palette classes"));
    // The panel is created without a parent; the scroll area takes ownership of it here.
    FScroller->setWidget(FPanel);
    layout->addWidget(FScroller, 1);

    // Assigning replaces any handler set before, so a palette drives one view at a time. The
    // handler holds this view's pointer and must not be called after the view is gone.
    FPalette.OnChanged = [this] { Sync(); };
}

void TComponentPaletteView::FillAndShowFirst()
{
    FillPaletteCategories();
    // Setting the text does not trigger the menu item, so caption and page are set separately
    // here; both stand for page 0, and the palette needs at least one page.
    FCategories->setText(StandardPalette().first().Caption);
    ShowPalettePage(0);
}

void TComponentPaletteView::FillPaletteCategories()
{
    // Drops the items the constructor made, or those of an earlier fill, so filling again gives no
    // duplicates.
    FMenu->clear();
    const QList<TPalettePage> &pages = StandardPalette();
    for (int i = 0; i < pages.size(); ++i) {
        QAction *action = FMenu->addAction(pages[i].Caption);
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, action] {
            FCategories->setText(action->text());
            // The arrow is clicked before the page changes: a down button is known only by its
            // position on its page, and the same position on the next page is another class.
            FPalette.ArrowClicked();
            ShowPalettePage(action->data().toInt());
        });
    }
}

void TComponentPaletteView::ShowPalettePage(int Index)
{
    // The old buttons go before the palette changes page, so a Sync during ShowPage finds an empty
    // list and not the buttons of the page before.
    while (!FButtons.isEmpty())
        delete FButtons.takeLast();
    FPalette.ShowPage(Index);
    const TPalettePage &page = FPalette.Page();
    const int size = TComponentPalette::ButtonSize;
    // The scroll area does not resize its widget by default, so the panel needs its full width set
    // here for the row to scroll.
    FPanel->setFixedSize(FPalette.PanelWidth(), size);
    for (int k = 0; k < page.Items.size(); ++k) {
        const TPaletteItem &item = page.Items[k];
        auto *button = new QToolButton(FPanel);
        button->setObjectName(QString::fromLatin1(item.ClassName));
        button->setCheckable(true);
        // There is no layout in the panel: button k starts at k times the button size, so the
        // third one (k = 2) starts two sizes in.
        button->setGeometry(size * k, 0, size, size);
        button->setIcon(PaletteIcon(item.ImageIndex));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(QString::fromLatin1(ServerControlClassName(item.ClassName)));
        button->setAccessibleName(QString::fromLatin1(item.ClassName));
        // The position on the page is captured by value; it is the same number Sync compares with
        // DownButton.
        connect(button, &QToolButton::clicked, this, [this, k] { FPalette.ClassButtonClicked(k); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        FButtons.append(button);
    }
    Sync();
}

void TComponentPaletteView::Sync()
{
    // A checkable button toggles itself when clicked, so every button is set from the palette's
    // state, which has the last word. When DownButton matches no position, all class buttons come
    // up.
    for (int k = 0; k < FButtons.size(); ++k)
        FButtons[k]->setChecked(k == FPalette.DownButton());
    FArrow->setChecked(FPalette.ArrowDown());
}
