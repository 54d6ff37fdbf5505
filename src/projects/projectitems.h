#pragma once

// The items of a project and their collections: ordered, owning lists of one item type each,
// addressed by 0-based index. Server text (names, paths, strings) is 8-bit, as the server keeps it.

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// A class of the project: its name and its folder in the project tree (folder names from the top
// of the class group down, joined by backslashes; empty directly in the class group).
class TFormItem
{
public:
    QByteArray Name;
    QByteArray Folder;
    void Assign(const TFormItem &source) { *this = source; }
};

// A picture or icon: its name (the file it was imported from, with extension) and its bytes.
class TImageItem
{
public:
    QByteArray Name;
    // The picture file's bytes; SetData replaces them.
    const QByteArray &Data() const { return FData; }
    void SetData(const QByteArray &data)
    {
        FData = data;
        FUnread = false;
    }
    // Set when the picture's blob was there but could not be read (its lock was held): the bytes
    // here are not the picture's, so a save leaves the blob as it is until new bytes are set.
    bool Unread() const { return FUnread; }
    void MarkUnread()
    {
        FData.clear();
        FUnread = true;
    }
    void Assign(const TImageItem &source) { *this = source; }

private:
    QByteArray FData;
    bool FUnread = false;
};

// The strings of one locale, one line each: the id, '=' and the text, in insertion order.
class TStringTableItem
{
public:
    QByteArray Locale;
    QList<QByteArray> Strings;
    void Assign(const TStringTableItem &source) { *this = source; }
};

// A routine or include file: its name with its upper-case extension.
class TRoutineItem
{
public:
    QByteArray Name;
    void Assign(const TRoutineItem &source) { *this = source; }
};

// A CSP page: its URL path and its file path on the server.
class TCSPItem
{
public:
    QByteArray Name;
    QByteArray Path;
    void Assign(const TCSPItem &source) { *this = source; }
};

class TGlobalItem
{
public:
    QByteArray Name;
    void Assign(const TGlobalItem &source) { *this = source; }
};

// An owning list of items in order; an item's address stays valid until it is deleted.
template <class T>
class TProjectItems
{
public:
    // Appends a new item with empty fields.
    T *Add()
    {
        FItems.push_back(std::make_unique<T>());
        return FItems.back().get();
    }
    int Count() const { return int(FItems.size()); }
    T *Items(int index) const { return FItems.at(size_t(index)).get(); }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }

    // The index of the first item whose key (by key) equals value exactly; -1 when none.
    template <class Key>
    int IndexOf(const QByteArray &value, Key key) const
    {
        for (int i = 0; i < Count(); ++i)
            if (key(*FItems[size_t(i)]) == value)
                return i;
        return -1;
    }
    int IndexOfName(const QByteArray &name) const
    {
        return IndexOf(name, [](const T &item) -> const QByteArray & { return item.Name; });
    }
    T *FindName(const QByteArray &name) const
    {
        const int i = IndexOfName(name);
        return i < 0 ? nullptr : Items(i);
    }
    // The item of that name, else a new one with that name.
    T *AddName(const QByteArray &name)
    {
        if (T *found = FindName(name))
            return found;
        T *item = Add();
        item->Name = name;
        return item;
    }
    // Deletes the first item of that name; its former index, or -1 when there was none.
    int RemoveName(const QByteArray &name)
    {
        const int i = IndexOfName(name);
        if (i >= 0)
            Delete(i);
        return i;
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

using TFormsItems = TProjectItems<TFormItem>;
using TImageItems = TProjectItems<TImageItem>;
using TStringTableItems = TProjectItems<TStringTableItem>;
using TRoutineItems = TProjectItems<TRoutineItem>;
using TCSPItems = TProjectItems<TCSPItem>;
using TGlobalsItems = TProjectItems<TGlobalItem>;
