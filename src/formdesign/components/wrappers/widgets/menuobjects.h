#pragma once

// Menus of running forms: items in a tree under a menu's root item, each with a "Tag" (the
// handle of its wrapper), telling their menu of changes; a popup menu shows the tree as a QMenu.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QMenu>

#include "formdesign/components/wrappers/picturewrappers.h"

class TMenuItemObject : public QObject
{
    Q_OBJECT
public:
    explicit TMenuItemObject(QObject *owner = nullptr);
    ~TMenuItemObject() override;

    QString Caption;
    QString Hint;
    bool AutoCheck = false; // a click turns Checked over before it is told
    bool Checked = false;
    bool Default = false;
    bool Enabled = true;
    bool RadioItem = false;
    bool Visible = true;
    int Break = 0;
    int GroupIndex = 0;
    int HelpContext = 0;
    int ImageIndex = -1;
    int ShortCut = 0;
    // Shown beside the caption when not empty.
    TPictureObject *Bitmap() const { return FBitmap; }

    int Count() const { return int(FItems.size()); }
    // Index errors raise "List index out of bounds (%d)".
    TMenuItemObject *Item(int index) const;
    TMenuItemObject *Parent() const { return FParent; }
    void Add(TMenuItemObject *item) { Insert(Count(), item); }
    void Insert(int index, TMenuItemObject *item);
    void Delete(int index);
    void Remove(TMenuItemObject *item);
    int IndexOf(const TMenuItemObject *item) const { return int(FItems.indexOf(const_cast<TMenuItemObject *>(item))); }
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    void SetMenuIndex(int index);
    int Command() const { return FCommand; }
    void Click();
    // Tells the menu: the changed item, nil for the root item itself.
    void MenuChanged(bool rebuild);
    // The tree below this item as actions of a Qt menu.
    void FillMenu(QMenu &menu);

signals:
    void Clicked();
    // On a root item: a change somewhere in its tree.
    void TreeChanged(TMenuItemObject *source, bool rebuild);

private:
    void Detach();
    QList<TMenuItemObject *> FItems;
    TMenuItemObject *FParent = nullptr;
    int FCommand;
    TPictureObject *FBitmap;
};

class TMenuObject : public QObject
{
    Q_OBJECT
public:
    explicit TMenuObject(QObject *owner = nullptr);
    TMenuItemObject *Items() const { return FItems; }
    QPointer<QObject> Images;
    bool AutoMerge = false;

signals:
    void Change(TMenuItemObject *source, bool rebuild);

private:
    TMenuItemObject *FItems;
};

class TPopupMenuObject : public TMenuObject
{
    Q_OBJECT
public:
    using TMenuObject::TMenuObject;
    ~TPopupMenuObject() override;
    int Alignment = 0;
    bool AutoPopup = true;
    int HelpContext = 0;
    QPointer<QObject> PopupComponent;
    // Tells of the popup, then shows the menu with its top left at the screen point.
    void Popup(int x, int y);
    QMenu *Shown() const { return FShown; }

signals:
    void AboutToPopup();

private:
    QPointer<QMenu> FShown;
};
