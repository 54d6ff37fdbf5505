#pragma once

#include <QByteArray>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for an index outside 0..Count-1: always a caller error, never a user error.
[[noreturn]] inline void RaiseListIndexError(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

// Iterates over the objects a container of owning pointers holds, not over the pointers.
template <class Base, class Ref>
class TPointeeIterator
{
public:
    explicit TPointeeIterator(Base it) : FIt(it) {}
    Ref operator*() const { return **FIt; }
    auto operator->() const { return FIt->get(); }
    TPointeeIterator &operator++()
    {
        ++FIt;
        return *this;
    }
    bool operator==(const TPointeeIterator &other) const { return FIt == other.FIt; }
    bool operator!=(const TPointeeIterator &other) const { return FIt != other.FIt; }

private:
    Base FIt;
};

// An ordered list that owns its records. Records live on the heap, so a pointer handed out by Add
// or Items stays valid until that record is deleted, however the list grows. Copying the list
// copies every record (deep copy): a copy shares nothing with its source.
template <class T>
class TOwnedList
{
    using Storage = std::vector<std::unique_ptr<T>>;

public:
    using iterator = TPointeeIterator<typename Storage::iterator, T &>;
    using const_iterator = TPointeeIterator<typename Storage::const_iterator, const T &>;

    TOwnedList() = default;
    TOwnedList(const TOwnedList &other)
    {
        FItems.reserve(other.FItems.size());
        for (const auto &item : other.FItems)
            FItems.push_back(std::make_unique<T>(*item));
    }
    TOwnedList &operator=(const TOwnedList &other)
    {
        if (this != &other) {
            TOwnedList copy(other);
            FItems.swap(copy.FItems);
        }
        return *this;
    }
    TOwnedList(TOwnedList &&) noexcept = default;
    TOwnedList &operator=(TOwnedList &&) noexcept = default;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }

    T *Items(int index) const
    {
        if (index < 0 || index >= Count())
            RaiseListIndexError(index);
        return FItems[size_t(index)].get();
    }
    T &operator[](int index) const { return *Items(index); }
    T *First() const { return FItems.empty() ? nullptr : FItems.front().get(); }
    T *Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }

    // Appends a record and returns it; the list owns it from now on.
    T *Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    T *Add(T item = T()) { return Add(std::make_unique<T>(std::move(item))); }
    // Puts a record at index (0 .. Count) and returns it; the list owns it from now on.
    T *Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count())
            RaiseListIndexError(index);
        return FItems.insert(FItems.begin() + index, std::move(item))->get();
    }

    void Delete(int index) { Take(index); }
    std::unique_ptr<T> Take(int index)
    {
        Items(index);
        std::unique_ptr<T> item = std::move(FItems[size_t(index)]);
        FItems.erase(FItems.begin() + index);
        return item;
    }
    void Clear() { FItems.clear(); }

    int IndexOf(const T *item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return int(i);
        return -1;
    }

    // First record whose Name equals name exactly (byte by byte, case-sensitive), or -1.
    int IndexOfName(const QByteArray &name) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i]->Name == name)
                return int(i);
        return -1;
    }
    T *FindName(const QByteArray &name) const
    {
        const int i = IndexOfName(name);
        return i < 0 ? nullptr : FItems[size_t(i)].get();
    }
    // Removes the first record of that name; false when there is none.
    bool DeleteName(const QByteArray &name)
    {
        const int i = IndexOfName(name);
        if (i < 0)
            return false;
        Delete(i);
        return true;
    }

    iterator begin() { return iterator(FItems.begin()); }
    iterator end() { return iterator(FItems.end()); }
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }

    // Equal when both hold equal records in the same order.
    bool operator==(const TOwnedList &other) const
    {
        if (FItems.size() != other.FItems.size())
            return false;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (!(*FItems[i] == *other.FItems[i]))
                return false;
        return true;
    }

private:
    Storage FItems;
};
