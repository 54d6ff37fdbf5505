#pragma once

#include <QList>
#include <QString>

// One regular-expression match: 1-based position and length in characters, and the text.
struct TRegExpResultItem
{
    int MatchPos = 0;
    int MatchLen = 0;
    QString Match;
};

// The whole match and the sub-matches found by RegExFind, in that order.
class TRegExpResultList
{
public:
    void Clear() { FItems.clear(); }
    void Add(int matchPos, int matchLen, const QString &match);
    int Count() const { return int(FItems.size()); }
    // Copies item index into item when it exists; otherwise item keeps its value.
    void GetItem(int index, TRegExpResultItem &item) const;

private:
    QList<TRegExpResultItem> FItems;
};
