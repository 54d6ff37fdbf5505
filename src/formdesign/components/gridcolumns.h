#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Colours of the button grid's cells, rows and columns travel as the class library's colour
// numbers; clNone means "no colour of its own".
using TColor = qint32;
constexpr TColor clNone = 0x1FFFFFFF;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TColumnType { ctString, ctInteger, ctDouble, ctDate, ctCurrency };
enum TColumnState { csRead, csWrite };

class TGridColumns;

// One column of a button grid: caption, how its cells are formatted and aligned, its width and
// whether it shows. Every setter reports a change to the collection, and only a real change.
class TGridColumn
{
public:
    static constexpr int DefaultWidth = 50;

    explicit TGridColumn(TGridColumns *collection) : FCollection(collection) {}

    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TColumnType ColumnType() const { return FColumnType; }
    void SetColumnType(TColumnType value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    TColumnState State() const { return FState; }
    void SetState(TColumnState value);

    // The width to restore when a hidden column is shown again.
    int SavedWidth = DefaultWidth;
    TColor BackColor = clNone;
    TColor TextColor = clNone;

    // The caption, or the collection's default name while the caption is empty.
    QString DisplayName() const;
    int Index() const;
    void SetIndex(int value);
    // Copies type, caption, alignment, state, width and visibility, then reports the change.
    void Assign(const TGridColumn &source);
    // The width the grid gives this column: a hidden column gets 0 and remembers its width; a
    // shown one gets its width, or the remembered one while its width is 0.
    int AppliedWidth();

private:
    void Changed();
    template <class T> void Set(T &member, const T &value);

    TGridColumns *FCollection;
    QString FCaption;
    TAlignment FAlignment = taLeftJustify;
    TColumnType FColumnType = ctString;
    int FWidth = DefaultWidth;
    bool FVisible = true;
    TColumnState FState = csRead;
};

// The columns of a button grid, owned by it; OnUpdate hears every added or changed column
// (null after a move of several).
class TGridColumns
{
public:
    TGridColumns() = default;
    TGridColumns(const TGridColumns &) = delete;
    TGridColumns &operator=(const TGridColumns &) = delete;

    TGridColumn *Add();
    int Count() const { return int(FItems.size()); }
    TGridColumn *Items(int index) const;
    int IndexOf(const TGridColumn *column) const;
    void Move(int from, int to);
    void Delete(int index);
    void Clear();
    // Copies the other collection's columns, then reports one update.
    void Assign(const TGridColumns &source);

    std::function<void(TGridColumn *changed)> OnUpdate;

private:
    friend class TGridColumn;
    void Update(TGridColumn *column);

    std::vector<std::unique_ptr<TGridColumn>> FItems;
    int FUpdating = 0;
};

// The text a cell of the given type shows. Cell texts come from the host, so a text that is not
// a number reads as 0 and nothing here raises; the empty text stays empty.
QString FormatCellText(TColumnType type, const QByteArray &text);
// Compares two cell texts of the given type: negative, 0 or positive. Dates compare their day
// counts, then their seconds.
int CompareCellTexts(TColumnType type, const QByteArray &a, const QByteArray &b);
