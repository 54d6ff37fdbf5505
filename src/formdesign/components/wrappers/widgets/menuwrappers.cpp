/*
 * Makes menus and their items callable by method name and forwards their clicks, changes and
 * popups as events. Wrappers find each other through the handle stored as "Tag" on the wrapped
 * object, which is how an item or image list met in the tree is turned back into its wrapper. An
 * item wrapper either creates its own item or is attached to one that belongs to a menu, such as
 * the root. Errors from the menu objects, like a bad index, are raised beneath the named calls.
 */
#include "formdesign/components/wrappers/widgets/menuwrappers.h"

#include <QVariant>

// Null for a null object, for one without a "Tag" that reads as a number, and for a handle that
// Find does not know.
TMComponent *WrapperOfTag(const QObject *object)
{
    if (!object)
        return nullptr;
    bool ok = false;
    const qint64 tag = object->property("Tag").toLongLong(&ok);
    return ok ? WrapperHandles::Find(tag) : nullptr;
}

// With noItem the wrapper starts empty and waits for AttachItem; until then its named methods
// raise "No menu item".
TMMenuItem::TMMenuItem(QObject *owner, bool noItem) : TMComponent(owner)
{
    if (noItem)
        return;
    // The item belongs to the wrapper's owner, as the form's components do.
    FItem = new TMenuItemObject(owner ? owner : this);
    SetWrappedObject(FItem);
    AttachBitmap();
    HookEvents();
}

void TMMenuItem::AttachBitmap()
{
    // A bitmap wrapper's canvas keeps to the first picture it was given: a new item, a new wrapper.
    delete FBitmap;
    FBitmap = new TMBitmap(this);
    // Later changes of connection or project name reach only the bitmap wrapper existing at that
    // time, so a new one must be given the current values here.
    FBitmap->SetConnection(Connection());
    FBitmap->SetProjectName(ProjectName());
    FBitmap->AttachObject(FItem->Bitmap());
}

void TMMenuItem::SetConnection(TMConnect *connection)
{
    TMComponent::SetConnection(connection);
    // There is no bitmap wrapper until an item has been attached.
    if (FBitmap)
        FBitmap->SetConnection(connection);
}

void TMMenuItem::SetProjectName(const QString &name)
{
    TMComponent::SetProjectName(name);
    if (FBitmap)
        FBitmap->SetProjectName(name);
}

// Only an item the wrapper made itself is deleted on replacement. From the first attach on,
// FAttached marks the item as belonging to someone else, and later calls just let go of it.
void TMMenuItem::AttachItem(TMenuItemObject *item)
{
    if (!FAttached && FItem)
        delete FItem.data();
    FAttached = true;
    FItem = item;
    SetWrappedObject(item);
    if (item)
        AttachBitmap();
}

void TMMenuItem::HookEvents()
{
    // The old click connection goes first, so repeated calls do not forward one click several
    // times.
    disconnect(FClickHook);
    if (FItem)
        FClickHook = connect(FItem.data(), &TMenuItemObject::Clicked, this,
                             [this] { ForwardWithOref(QStringLiteral("OnClick")); });
    TMComponent::HookEvents();
}

// Answers the parent wrapper's Oref as a number, or 0 when there is no item, no parent, or no
// wrapper for the parent.
int TMMenuItem::ParentMenu() const
{
    if (!FItem || !FItem->Parent())
        return 0;
    const TMComponent *parent = WrapperOfTag(FItem->Parent());
    return parent ? int(DecimalOrZero(parent->Oref())) : 0;
}

// The common guard of the named methods: it raises an error for a missing item, so they can use
// the reference unchecked.
TMenuItemObject &TMMenuItem::Live() const
{
    if (!FItem)
        throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("No menu item"));
    return *FItem;
}

// Null when the argument is no menu item wrapper or its wrapper is empty. Add, Insert, Remove and
// IndexOf then do nothing and raise no error.
TMenuItemObject *TMMenuItem::ItemOf(const TCallArgs &args, int i) const
{
    auto *w = args.WrapperOf<TMMenuItem>(i);
    return w ? w->Item() : nullptr;
}

void TMMenuItem::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMMenuItem>(this,
                               {
                                   {"GetItem", &TMMenuItem::CallGetItem},
                                   {"Count", &TMMenuItem::CallCount},
                                   {"Command", &TMMenuItem::CallCommand},
                                   {"Add", &TMMenuItem::CallAdd},
                                   {"Click", &TMMenuItem::CallClick},
                                   {"Delete", &TMMenuItem::CallDelete},
                                   {"HasParent", &TMMenuItem::CallHasParent},
                                   {"IndexOf", &TMMenuItem::CallIndexOf},
                                   {"InitiateAction", &TMMenuItem::CallInitiateAction},
                                   {"Insert", &TMMenuItem::CallInsert},
                                   {"Remove", &TMMenuItem::CallRemove},
                               },
                               methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

void TMMenuItem::CallGetItem(QByteArray &args, QByteArray &result)
{
    // Arguments count from 1 but item positions from 0, so a first argument of 0 asks for the
    // first child.
    result = OrefOfComponent(Live().Item(TCallArgs(args).Int(1)));
}

void TMMenuItem::CallCount(QByteArray &, QByteArray &result)
{
    result = QByteArray::number(Live().Count());
}

void TMMenuItem::CallCommand(QByteArray &, QByteArray &result)
{
    result = QByteArray::number(Live().Command());
}

void TMMenuItem::CallAdd(QByteArray &args, QByteArray &)
{
    if (TMenuItemObject *item = ItemOf(TCallArgs(args), 1))
        Live().Add(item);
}

void TMMenuItem::CallClick(QByteArray &, QByteArray &)
{
    Live().Click();
}

void TMMenuItem::CallDelete(QByteArray &args, QByteArray &)
{
    // Detaches the child without destroying it, so its wrapper stays usable.
    Live().Delete(TCallArgs(args).Int(1));
}

void TMMenuItem::CallHasParent(QByteArray &, QByteArray &result)
{
    result = BoolToText(Live().Parent() != nullptr);
}

void TMMenuItem::CallIndexOf(QByteArray &args, QByteArray &result)
{
    // An item that is not a direct child gives -1, while an argument that is no item leaves the
    // result empty.
    if (TMenuItemObject *item = ItemOf(TCallArgs(args), 1))
        result = QByteArray::number(Live().IndexOf(item));
}

void TMMenuItem::CallInitiateAction(QByteArray &, QByteArray &)
{
    Live(); // items of running forms have no actions to update
}

void TMMenuItem::CallInsert(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // The position is the first argument and the item the second; the item is looked up first, so
    // without one the position is not checked.
    if (TMenuItemObject *item = ItemOf(a, 2))
        Live().Insert(a.Int(1), item);
}

void TMMenuItem::CallRemove(QByteArray &args, QByteArray &)
{
    if (TMenuItemObject *item = ItemOf(TCallArgs(args), 1))
        Live().Remove(item);
}

TMComponent *TMMenuBase::Images() const
{
    // The menu holds the image list object, not its wrapper, so the wrapper is found again through
    // the tag.
    return FMenu ? WrapperOfTag(FMenu->Images) : nullptr;
}

void TMMenuBase::SetImages(TMComponent *imageList)
{
    if (FMenu)
        FMenu->Images = imageList ? imageList->WrappedObject() : nullptr;
}

void TMMenuBase::CallGetItems(QByteArray &args, QByteArray &result)
{
    if (!FMenu)
        throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("No menu"));
    // Indexes the children of the root item, which are the menu's top-level entries.
    result = OrefOfComponent(FMenu->Items()->Item(TCallArgs(args).Int(1)));
}

// A null source means the root item itself changed. The main menu passes false for withoutSource
// and drops such changes; the popup menu passes true and forwards them. Adding a top-level entry
// therefore raises OnChange for a popup menu only.
void TMMenuBase::ForwardChange(TMenuItemObject *source, bool rebuild, bool withoutSource)
{
    if (!source && !withoutSource)
        return;
    if (!OnEvent)
        return;
    QByteArray args = EventArgs({OrefOfComponent(source), BoolToText(rebuild)});
    Forward(QStringLiteral("OnChange"), args);
}

TMMainMenu::TMMainMenu(QObject *owner) : TMMenuBase(owner)
{
    // The menu belongs to the wrapper's owner when there is one, while a popup menu belongs to its
    // wrapper.
    FMenu = new TMenuObject(owner ? owner : this);
    FMenu->setProperty("Tag", HandleOf());
    connect(FMenu.data(), &TMenuObject::Change, this,
            [this](TMenuItemObject *source, bool rebuild) { ForwardChange(source, rebuild, false); });
    FItems = new TMMenuItem(this);
    // The root item was created by the menu and stays its property; the wrapper only refers to it.
    FItems->AttachItem(FMenu->Items());
    SetWrappedObject(FMenu);
}

void TMMainMenu::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMMainMenu>(this, {{"GetItems", &TMMainMenu::CallGetItems}}, methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

TMPopupMenu::TMPopupMenu(QObject *owner, bool noMenu) : TMMenuBase(owner)
{
    // Starts without an item, since the root is known only once there is a menu; HookEvents
    // attaches it.
    FItems = new TMMenuItem(this, true);
    if (noMenu)
        return;
    FMenu = new TPopupMenuObject(this);
    SetWrappedObject(FMenu);
}

void TMPopupMenu::HookEvents()
{
    // HookEvents may run more than once, so the earlier connections are cut before new ones are
    // made.
    for (const auto &c : std::as_const(FHooks))
        disconnect(c);
    FHooks.clear();
    if (FMenu) {
        FHooks << connect(FMenu.data(), &TMenuObject::Change, this,
                          [this](TMenuItemObject *source, bool rebuild) { ForwardChange(source, rebuild, true); });
        FHooks << connect(Popup(), &TPopupMenuObject::AboutToPopup, this,
                          [this] { ForwardWithOref(QStringLiteral("OnPopup")); });
        // Done on each run so that the item wrapper follows the root of the menu now held.
        FItems->AttachItem(FMenu->Items());
    }
    TMMenuBase::HookEvents();
}

TMComponent *TMPopupMenu::PopupComponent() const
{
    return Popup() ? WrapperOfTag(Popup()->PopupComponent) : nullptr;
}

void TMPopupMenu::SetPopupComponent(TMComponent *wrapper)
{
    // Stores the wrapped object rather than the wrapper; PopupComponent() goes back through its
    // tag.
    if (Popup())
        Popup()->PopupComponent = wrapper ? wrapper->WrappedObject() : nullptr;
}

void TMPopupMenu::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMPopupMenu>(this,
                                {{"GetItems", &TMPopupMenu::CallGetItemsOfPopup}, {"Popup", &TMPopupMenu::CallPopup}},
                                methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

void TMPopupMenu::CallGetItemsOfPopup(QByteArray &args, QByteArray &result)
{
    CallGetItems(args, result);
}

void TMPopupMenu::CallPopup(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (!Popup())
        throw EWrapperError(QStringLiteral("EMenuError"), QStringLiteral("No menu"));
    // OnPopup is forwarded during this call, before the menu is filled. The call returns while the
    // menu is still open, so the user's pick arrives later as the item's OnClick.
    Popup()->Popup(a.Int(1), a.Int(2));
}
