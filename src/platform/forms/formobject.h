#pragma once

#include "listcodec/tolvanerror.h"

#include <QByteArray>
#include <QList>

// The names of form text (object, class and property names, identifiers): a letter or '_' first,
// then letters, digits, '_' and '.'. Both formats hold only such names.
inline bool IsFormNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IsFormNameChar(char c) { return IsFormNameStart(c) || (c >= '0' && c <= '9') || c == '.'; }

// A form read from either form format and written as either: components with their properties
// in stored order, child components, collection items and binary blocks. Values keep what was
// read (the integer width of the binary form, the source lines of the form text), so a form that
// is read and written back in the same format comes out unchanged.

// A form that cannot be read or written. The messages are the user's.
class EFormError : public ETolvanUserError
{
public:
    using ETolvanUserError::ETolvanUserError;
};

enum class TFormValueType : quint8 {
    fvNull,
    fvInteger,   // Int, width 1, 2 or 4 bytes in the binary form
    fvInt64,     // Int, 8 bytes
    fvExtended,  // Float, 10-byte extended
    fvSingle,    // Float, suffix "s" in the text
    fvDouble,    // Float, 8 bytes
    fvCurrency,  // Int is the value times 10000, suffix "c"
    fvDate,      // Float, suffix "d"
    fvString,    // Chars
    fvIdent,     // Text
    fvFalse,
    fvTrue,
    fvNil,
    fvSet,       // Members
    fvBinary,    // Text holds the bytes
    fvList,      // Items
    fvCollection // CollectionItems
};

// One character of a string: a byte of the code page as it stood in quotes, or a character code
// written as #n (which may exceed 255).
struct TFormChar
{
    quint16 Code = 0;
    bool Coded = false; // written as #n
    bool operator==(const TFormChar &o) const { return Code == o.Code && Coded == o.Coded; }
};

struct TFormProperty;
struct TFormCollectionItem;

struct TFormValue
{
    TFormValueType Type = TFormValueType::fvNull;
    qint64 Int = 0;
    int IntWidth = 0;              // bytes of a binary integer as read; 0 picks the smallest
    long double Float = 0;
    QList<TFormChar> Chars;        // strings
    int StringTag = 0;             // binary string tag as read (short, long, wide, UTF-8); 0 picks one
    QByteArray Text;               // identifier, or the bytes of binary data
    QList<QByteArray> Members;     // set members
    QList<TFormValue> Items;       // list items
    QList<TFormCollectionItem> CollectionItems;

    static TFormValue Integer(qint64 v);
    static TFormValue Ident(const QByteArray &name);
    static TFormValue Boolean(bool v);
    // A string of code-page bytes (no character written as #n unless below 32).
    static TFormValue String(const QByteArray &bytes);
    static TFormValue Binary(const QByteArray &bytes);

    bool IsString() const { return Type == TFormValueType::fvString; }
    // The string as code-page bytes (characters above 255 become '?').
    QByteArray StringBytes() const;
    // The value as the text of one token ("True", "12", "alLeft"); empty for composite values.
    QByteArray Scalar() const;
    bool operator==(const TFormValue &o) const;
};

struct TFormProperty
{
    QByteArray Name;
    TFormValue Value;
    // The value's text as the form text held it, from after "= " to its last character (its
    // continuation lines with their line breaks and indentation); empty when the value did not
    // come from a form text or was changed since.
    QByteArray Source;
    bool operator==(const TFormProperty &o) const { return Name == o.Name && Value == o.Value; }
};

struct TFormCollectionItem
{
    bool HasIndex = false;
    TFormValue Index;
    QList<TFormProperty> Properties;
    bool operator==(const TFormCollectionItem &o) const
    {
        return HasIndex == o.HasIndex && (!HasIndex || Index == o.Index) && Properties == o.Properties;
    }
};

struct TFormObject
{
    enum TFilerFlag { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
    QByteArray ClassName;
    QByteArray Name;   // empty for an unnamed block ("object TPage")
    int Flags = 0;
    qint64 ChildPos = 0;
    int ChildPosWidth = 0;
    QList<TFormProperty> Properties;
    QList<TFormObject> Children;

    const TFormProperty *Property(const QByteArray &name) const;
    TFormProperty *Property(const QByteArray &name);
    // Sets a property, keeping its place when present, else appending it.
    void SetProperty(const QByteArray &name, const TFormValue &value);
    // The first descendant (depth first, this object included) of that name.
    const TFormObject *Find(const QByteArray &name) const;
    bool operator==(const TFormObject &o) const
    {
        return ClassName == o.ClassName && Name == o.Name && Flags == o.Flags && ChildPos == o.ChildPos &&
               Properties == o.Properties && Children == o.Children;
    }
};

// Limits shared by both readers: outside input never nests deeper than this.
constexpr int FormMaxDepth = 64;
