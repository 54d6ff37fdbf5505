#pragma once

// What the class editor pages show, as plain values of server text: one record per page set.
// Show* fills a record from the model; the pages put it into their controls and read it back,
// and TPageApplier writes it into the model. Everything here runs without a window.

#include "classmodel/cacheclass.h"
#include "classmodel/classnodekind.h"
#include "editors/memberedit/paramedit.h" // StandardPropertyParameters: offered on every property

#include "connection/serverversion.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The server versions that choose which fields a page set shows and writes.
struct TPageVersions
{
    int Major = 0; // integer major version: class-name qualification, the 5 gates
    TServerVersion Version; // major and minor compared as numbers: the 4.2 gates (4.10 is above 4.2)
    bool Newer() const { return Version.AtLeast(4, 2); }
    bool ProjectionsShown() const { return Major >= 5; }
};

// The values of a page set: Fields holds what it shows in the record it edits (type names qualified
// for the server version); TPageApplier writes them back, as far as the pages have the field. What
// a page shows in a form of its own (a number as text, a flag as a word) is a member of the kind's
// page record instead.
template <class R>
struct TRecordPageValues
{
    using Record = R;
    R Fields;
    // The flags whose check item the page lacks (a 4.2 server's property page has no "ReadOnly"):
    // they are left as they are.
    QList<bool R::*> Missing;
};

// The "Basic", "SQL", "Index", "Foreign Keys", "Projections" and "Storage" pages of a class: the
// class's keywords (the creation and change times shown only), its name, and the class type as
// the storage page's radio item.
struct TClassPageValues : TRecordPageValues<TCacheClassHeader>
{
    QByteArray Name;
    // Storage page: 0 none, 1 serial, 2 persistent, 3 datatype, 4 view.
    int ClassTypeIndex = 0;
    // Index page: the positions in the class's trigger list, in the order the list shows them.
    QList<int> TriggerOrder;
};

TClassPageValues ShowClassValues(const TCacheClass &Class);
// The class-type radio item of the flags: serial, persistent, datatype, view, else none.
int ClassTypeIndexOf(const TCacheClassHeader &Header);

// "Basic" and "SQL" pages of a property.
struct TPropertyPageValues : TRecordPageValues<TCacheProperty>
{
    static constexpr TClassNodeKind Kind = ckProperty;
    QByteArray SequenceNumber; // 4.2 and later; not a number: 0
    bool HasUDLTexts = false; // shown only
};

TPropertyPageValues ShowPropertyValues(const TCacheProperty &Property, const TPageVersions &Versions);

// "Basic" and "Code" pages of a method. The Code page shows a tab of the code as three blanks,
// and the code is saved so (MethodCodeLines).
struct TMethodPageValues : TRecordPageValues<TCacheMethod>
{
    static constexpr TClassNodeKind Kind = ckMethod;
    QByteArray ClassMethod; // "ClassMethod" or "Method"; another text leaves the flag
    QByteArray ClientMethod; // "ClientMethod" or empty; another text leaves the flag
    QByteArray SequenceNumber; // 4.2 and later; not a number: 0
};

TMethodPageValues ShowMethodValues(const TCacheMethod &Method, const TPageVersions &Versions);
// Method code as the Code page shows and saves it: every tab character three blanks.
QList<QByteArray> MethodCodeLines(const QList<QByteArray> &Code);
// "[ReturnType ]Class.Name(FormalSpec)" with the names in the server version's form.
QByteArray MethodPrototype(const TCacheMethod &Method, int MajorVersion);

// "Basic" page of a class parameter.
struct TParameterPageValues : TRecordPageValues<TCacheParameter>
{
    static constexpr TClassNodeKind Kind = ckParameter;
    QByteArray SequenceNumber; // not a number: 0
};

TParameterPageValues ShowParameterValues(const TCacheParameter &Parameter);

// "Basic" and "Query Text" pages of a query.
struct TQueryPageValues : TRecordPageValues<TCacheQuery>
{
    static constexpr TClassNodeKind Kind = ckQuery;
    QByteArray ContainId; // the CONTAINID line's value
    QByteArray RowSpec; // the ROWSPEC line's value
};

TQueryPageValues ShowQueryValues(const TCacheQuery &Query);
// The value of the "name=value" line whose name matches without regard to case; empty when none.
QByteArray ParameterLineValue(const TByteLines &Lines, const QByteArray &Name);
// Sets that line's value, appending "NAME=value" when there is none.
void SetParameterLineValue(TByteLines &Lines, const QByteArray &Name, const QByteArray &Value);

// "Basic" page of an XData block.
struct TXDataPageValues : TRecordPageValues<TCacheXData>
{
    static constexpr TClassNodeKind Kind = ckXData;
    QByteArray Internal; // "Internal", "Not Internal" or empty
    QByteArray Deprecated; // "Deprecated", "Not Deprecated" or empty
};

TXDataPageValues ShowXDataValues(const TCacheXData &XData);
// "1" -> Word, "0" -> "Not " + Word, anything else -> empty; and back (other texts: nullopt).
QByteArray FlagText(const QByteArray &Value, const QByteArray &Word);
std::optional<QByteArray> FlagValue(const QByteArray &Text, const QByteArray &Word);

// The "Summary" column of the member lists.
QByteArray PropertySummary(const TCacheProperty &Property);
QByteArray QuerySummary(const TCacheQuery &Query);

// One row of a property's parameter list: a parameter its type offers, with the value the
// property sets (Set) or the parameter's default.
struct TPropertyParameterRow
{
    QByteArray Name;
    QByteArray Value;
    bool Set = false;
    bool operator==(const TPropertyParameterRow &) const = default;
};
// The rows for a property whose type class is TypeClass: the type class's parameters, then the
// standard ones (with their defaults), each set one with the property's value, sorted by name.
QList<TPropertyParameterRow> PropertyParameterRows(const TCacheClass &TypeClass, const TByteLines &Parameters);
// The "name=value" lines of the rows that are set, in row order, then the lines of Original whose
// name no row shows (a type class that could not be read offers none), so none is lost.
TByteLines PropertyParameterLines(const QList<TPropertyParameterRow> &Rows, const TByteLines &Original);

// The two lists of a name picker: Chosen from the comma list of the box, Offered every name
// not chosen (in the order given).
void SplitPickerLists(const QByteArray &CommaList, const QList<QByteArray> &AllNames, QList<QByteArray> &Offered,
                      QList<QByteArray> &Chosen);
