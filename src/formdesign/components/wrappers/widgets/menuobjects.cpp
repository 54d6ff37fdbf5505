/*
 * Keeps menu items in a tree and turns that tree into a QMenu when a popup is shown. Items link to
 * their parent and children without owning them; lifetime follows the QObject owner. Changes climb
 * to the root item, whose signal the menu passes on. The QMenu is a snapshot built anew for each
 * popup, and a triggered action comes back to its item through Click.
 */
#include "formdesign/components/wrappers/widgets/menuobjects.h"

#include "formdesign/components/wrappers/mcomponent.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QMenu>

namespace {
int NextCommand()
{
    // Numbers start at 1 and are not reused while the program runs.
    static int next = 0;
    return ++next;
}
} // namespace

TMenuItemObject::TMenuItemObject(QObject *owner)
    : QObject(owner), FCommand(NextCommand()), FBitmap(new TPictureObject("TBitmap", this))
{
    connect(FBitmap, &TPictureObject::Changed, this, [this] { MenuChanged(true); });
}

// Children are cut loose, not deleted, so none keeps a pointer to a dead parent. No change is
// signalled from here.
TMenuItemObject::~TMenuItemObject()
{
    Detach();
    for (TMenuItemObject *item : std::as_const(FItems))
        item->FParent = nullptr;
}

void TMenuItemObject::Detach()
{
    if (FParent) {
        FParent->FItems.removeAll(this);
        FParent = nullptr;
    }
}

TMenuItemObject *TMenuItemObject::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[index];
}

void TMenuItemObject::Insert(int index, TMenuItemObject *item)
{
    if (!item)
        return;
    if (item->FParent)
        throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("Menu inserted twice"));
    // Looks for the item among this one and its ancestors. A loop in the tree would make the climb
    // in MenuChanged endless.
    for (const TMenuItemObject *p = this; p; p = p->FParent)
        if (p == item)
            throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("Menu inserted twice"));
    // Called only to raise its index error. An index equal to Count() appends, so with 3 items 0
    // to 3 pass and 4 raises.
    if (index < 0 || index > Count())
        Item(index);
    FItems.insert(index, item);
    item->FParent = this;
    MenuChanged(true);
}

// Takes the item out of the tree but leaves the object alive with its owner.
void TMenuItemObject::Delete(int index)
{
    TMenuItemObject *item = Item(index);
    item->Detach();
    MenuChanged(true);
}

void TMenuItemObject::Remove(TMenuItemObject *item)
{
    const int index = IndexOf(item);
    if (index < 0)
        throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("Sub-menu is not in menu"));
    Delete(index);
}

void TMenuItemObject::SetMenuIndex(int index)
{
    if (!FParent)
        return;
    const int from = MenuIndex();
    // Out of range positions go to the nearest end: among 3 siblings, 7 becomes 2 and -1 becomes
    // 0.
    index = std::clamp(index, 0, FParent->Count() - 1);
    if (from == index)
        return;
    FParent->FItems.move(from, index);
    FParent->MenuChanged(true);
}

void TMenuItemObject::Click()
{
    if (!Enabled)
        return;
    if (AutoCheck) {
        // Turned over before Clicked is sent, so handlers read the new state.
        Checked = !Checked;
        MenuChanged(false);
    }
    emit Clicked();
}

void TMenuItemObject::MenuChanged(bool rebuild)
{
    TMenuItemObject *root = this;
    while (root->FParent)
        root = root->FParent;
    // The root sends the signal for its whole tree; the source is null when the root itself
    // changed, such as when a top-level item is added.
    emit root->TreeChanged(FParent ? this : nullptr, rebuild);
}

void TMenuItemObject::FillMenu(QMenu &menu)
{
    for (TMenuItemObject *item : std::as_const(FItems)) {
        if (!item->Visible)
            continue;
        if (item->Caption == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        // An item with children becomes a submenu only, and its own Click is not connected.
        if (item->Count() > 0) {
            QMenu *sub = menu.addMenu(item->Caption);
            sub->setEnabled(item->Enabled);
            item->FillMenu(*sub);
            continue;
        }
        QAction *action = menu.addAction(item->Caption);
        action->setEnabled(item->Enabled);
        // Must come before setChecked, which has no effect on an action that is not checkable.
        action->setCheckable(item->Checked || item->RadioItem || item->AutoCheck);
        action->setChecked(item->Checked);
        action->setStatusTip(item->Hint);
        if (!item->Bitmap()->Empty())
            action->setIcon(QIcon(QPixmap::fromImage(item->Bitmap()->Image)));
        QPointer<TMenuItemObject> target = item;
        QObject::connect(action, &QAction::triggered, item, [target] {
            if (target)
                target->Click();
        });
    }
}

TMenuObject::TMenuObject(QObject *owner) : QObject(owner), FItems(new TMenuItemObject(this))
{
    connect(FItems, &TMenuItemObject::TreeChanged, this, &TMenuObject::Change);
}

TPopupMenuObject::~TPopupMenuObject()
{
    delete FShown.data();
}

void TPopupMenuObject::Popup(int x, int y)
{
    // Told before the tree is read, so a handler can still change the items about to be shown.
    emit AboutToPopup();
    delete FShown.data();
    // Has no parent and popup() returns at once, so the menu is held in FShown until the next
    // popup or the destructor deletes it.
    FShown = new QMenu;
    FShown->setAccessibleName(QStringLiteral("Popup menu"));
    Items()->FillMenu(*FShown);
    FShown->popup(QPoint(x, y));
}
