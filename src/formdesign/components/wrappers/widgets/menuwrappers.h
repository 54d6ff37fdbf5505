/*
 * Puts a form's menus and menu items behind wrapper components whose values are read and written
 * as Qt properties. A wrapper reaches its object through a QPointer, so the inline accessors cope
 * with an object that is missing or already destroyed. TMMenuItem writes its plain values through
 * Set(), which stores the value and then reports it with MenuChanged(), while the menu wrappers
 * store straight into the fields of their menu object. TMMenuBase holds what main and popup menus
 * have in common, and CallMethod() takes calls by name, with arguments and result as byte arrays.
 */
#pragma once

// Wrappers of a form's main menu, popup menus and menu items.

#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/widgets/menuobjects.h"

// A wrapper can be without an item, so the inline accessors test FItem before they touch it. A
// missing item reads as unchecked, disabled and invisible, with ImageIndex and MenuIndex at -1 and
// the other numbers at 0.
class TMMenuItem : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)
    Q_PROPERTY(TMBitmap *Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int Break READ Break WRITE SetBreak)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool RadioItem READ RadioItem WRITE SetRadioItem)
    Q_PROPERTY(int ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int MenuIndex READ MenuIndex WRITE SetMenuIndex)
    Q_PROPERTY(int ParentMenu READ ParentMenu WRITE SetParentMenu)
public:
    explicit TMMenuItem(QObject *owner = nullptr, bool noItem = false);
    TMenuItemObject *Item() const { return FItem; }
    bool Attached() const { return FAttached; }
    void AttachItem(TMenuItemObject *item);
    void HookEvents() override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    bool AutoCheck() const { return FItem && FItem->AutoCheck; }
    void SetAutoCheck(bool v) { Set(&TMenuItemObject::AutoCheck, v, true); }
    // The wrapper of the item's bitmap; nil while there is no item.
    TMBitmap *Bitmap() const { return FBitmap; }
    // Copies the picture into the item's own bitmap wrapper instead of keeping v, so FBitmap stays
    // the same object. A null v, or a wrapper that has no bitmap yet, changes nothing.
    void SetBitmap(TMBitmap *v) { if (v && FBitmap) FBitmap->Assign(v); }
    void SetConnection(TMConnect *connection) override;
    void SetProjectName(const QString &name) override;
    int Count() const { return FItem ? FItem->Count() : 0; }
    // Writes are dropped, as the count comes from the item itself. The setter exists because the
    // property names one for WRITE.
    void SetCount(int) {}
    int ImageIndex() const { return FItem ? FItem->ImageIndex : -1; }
    void SetImageIndex(int v) { Set(&TMenuItemObject::ImageIndex, v, true); }
    int Break() const { return FItem ? FItem->Break : 0; }
    void SetBreak(int v) { Set(&TMenuItemObject::Break, v, true); }
    QString Caption() const { return FItem ? FItem->Caption : QString(); }
    void SetCaption(const QString &v) { Set(&TMenuItemObject::Caption, v, true); }
    bool Checked() const { return FItem && FItem->Checked; }
    // Checked, Enabled, GroupIndex, HelpContext and Hint pass false for rebuild, while the other
    // fields written through Set() pass true. A new field has to make the same choice.
    void SetChecked(bool v) { Set(&TMenuItemObject::Checked, v, false); }
    bool Default() const { return FItem && FItem->Default; }
    void SetDefault(bool v) { Set(&TMenuItemObject::Default, v, true); }
    bool Enabled() const { return FItem && FItem->Enabled; }
    void SetEnabled(bool v) { Set(&TMenuItemObject::Enabled, v, false); }
    int GroupIndex() const { return FItem ? FItem->GroupIndex : 0; }
    // Keeps the low eight bits, so the group stays within 0 to 255: 300 is stored as 44 and -1 as
    // 255. The mask comes before the comparison in Set(), so writing 300 over a stored 44 counts
    // as no change.
    void SetGroupIndex(int v) { Set(&TMenuItemObject::GroupIndex, v & 0xFF, false); }
    int HelpContext() const { return FItem ? FItem->HelpContext : 0; }
    void SetHelpContext(int v) { Set(&TMenuItemObject::HelpContext, v, false); }
    QString Hint() const { return FItem ? FItem->Hint : QString(); }
    void SetHint(const QString &v) { Set(&TMenuItemObject::Hint, v, false); }
    bool RadioItem() const { return FItem && FItem->RadioItem; }
    void SetRadioItem(bool v) { Set(&TMenuItemObject::RadioItem, v, true); }
    int ShortCut() const { return FItem ? FItem->ShortCut : 0; }
    void SetShortCut(int v) { Set(&TMenuItemObject::ShortCut, v, true); }
    bool Visible() const { return FItem && FItem->Visible; }
    void SetVisible(bool v) { Set(&TMenuItemObject::Visible, v, true); }
    int MenuIndex() const { return FItem ? FItem->MenuIndex() : -1; }
    // The index is no plain field of the item, so this goes to the item's own method and not
    // through Set().
    void SetMenuIndex(int v) { if (FItem) FItem->SetMenuIndex(v); }
    // The number in the Oref of the parent item's wrapper; 0 without a parent item.
    int ParentMenu() const;
    // Writes are dropped, so assigning this property does not move the item to another parent.
    void SetParentMenu(int) {}

private:
    // Writes one field of the item, chosen by a pointer to member. An equal value or a missing
    // item ends it early, so setting the same caption twice reports one change. The field is
    // stored before MenuChanged() runs, so code that reacts to the call reads the new value.
    template <class T, class V> void Set(T TMenuItemObject::*field, const V &value, bool rebuild)
    {
        if (!FItem || FItem->*field == value)
            return;
        FItem->*field = value;
        FItem->MenuChanged(rebuild);
    }
    // Returns a reference, so a caller has no null to test for, unlike with Item().
    TMenuItemObject &Live() const;
    TMenuItemObject *ItemOf(const TCallArgs &args, int i) const;
    void CallGetItem(QByteArray &args, QByteArray &result);
    void CallCount(QByteArray &args, QByteArray &result);
    void CallCommand(QByteArray &args, QByteArray &result);
    void CallAdd(QByteArray &args, QByteArray &result);
    void CallClick(QByteArray &args, QByteArray &result);
    void CallDelete(QByteArray &args, QByteArray &result);
    void CallHasParent(QByteArray &args, QByteArray &result);
    void CallIndexOf(QByteArray &args, QByteArray &result);
    void CallInitiateAction(QByteArray &args, QByteArray &result);
    void CallInsert(QByteArray &args, QByteArray &result);
    void CallRemove(QByteArray &args, QByteArray &result);

    void AttachBitmap();
    // Becomes null by itself when the item object is destroyed, which is what the tests in the
    // accessors rely on.
    QPointer<TMenuItemObject> FItem;
    bool FAttached = false;
    TMBitmap *FBitmap = nullptr;
    // The handle of one connection, with which that connection alone can be dropped.
    QMetaObject::Connection FClickHook;
};

// What both menu wrappers share: the root item's wrapper, the image list, "GetItems".
class TMMenuBase : public TMComponent
{
    Q_OBJECT
public:
    explicit TMMenuBase(QObject *owner = nullptr) : TMComponent(owner) {}
    TMMenuItem *Items() const { return FItems; }
    TMenuObject *Menu() const { return FMenu; }
    // The wrapper of the menu's image list, found through its Tag; nil when there is none.
    TMComponent *Images() const;
    void SetImages(TMComponent *imageList);

protected:
    void CallGetItems(QByteArray &args, QByteArray &result);
    void ForwardChange(TMenuItemObject *source, bool rebuild, bool withoutSource);

    TMMenuItem *FItems = nullptr;
    // Held by its base type for both kinds of menu; it becomes null when the menu object is
    // destroyed.
    QPointer<TMenuObject> FMenu;
};

class TMMainMenu : public TMMenuBase
{
    Q_OBJECT
    Q_PROPERTY(bool AutoMerge READ AutoMerge WRITE SetAutoMerge)
    Q_PROPERTY(TMComponent *Images READ Images WRITE SetImages)
    Q_PROPERTY(TMMenuItem *Items READ Items)
public:
    explicit TMMainMenu(QObject *owner = nullptr);
    bool AutoMerge() const { return FMenu && FMenu->AutoMerge; }
    // Stored directly, with no change reported from here, unlike the values that TMMenuItem writes
    // through Set().
    void SetAutoMerge(bool v) { if (FMenu) FMenu->AutoMerge = v; }
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;
};

class TMPopupMenu : public TMMenuBase
{
    Q_OBJECT
    Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(TMComponent *PopupComponent READ PopupComponent WRITE SetPopupComponent)
    Q_PROPERTY(TMMenuItem *Items READ Items)
    Q_PROPERTY(TMComponent *Images READ Images WRITE SetImages)
public:
    explicit TMPopupMenu(QObject *owner = nullptr, bool noMenu = false);
    // Casts anew on each call, so the result is null both when the menu is gone and when it is not
    // a popup menu.
    TPopupMenuObject *Popup() const { return qobject_cast<TPopupMenuObject *>(FMenu.data()); }
    void HookEvents() override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    // The accessors from here to HelpContext go through Popup(): without a popup menu they read 0
    // or false and drop what is written.
    int Alignment() const { return Popup() ? Popup()->Alignment : 0; }
    void SetAlignment(int v) { if (Popup()) Popup()->Alignment = v; }
    bool AutoPopup() const { return Popup() && Popup()->AutoPopup; }
    void SetAutoPopup(bool v) { if (Popup()) Popup()->AutoPopup = v; }
    int HelpContext() const { return Popup() ? Popup()->HelpContext : 0; }
    void SetHelpContext(int v) { if (Popup()) Popup()->HelpContext = v; }
    // The wrapper of the popup component, found through its Tag.
    TMComponent *PopupComponent() const;
    void SetPopupComponent(TMComponent *wrapper);

private:
    void CallGetItemsOfPopup(QByteArray &args, QByteArray &result);
    void CallPopup(QByteArray &args, QByteArray &result);
    QList<QMetaObject::Connection> FHooks;
};

// The wrapper whose handle an object's Tag holds; nil when there is none.
TMComponent *WrapperOfTag(const QObject *object);
