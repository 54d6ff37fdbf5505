#pragma once

// What the class editor pages show, as plain values of server text: one record per page set.
// Show* fills a record from the model; the pages put it into their controls and read it back,
// and TPageApplier writes it into the model. Everything here runs without a window.

#include "classmodel/cacheclass.h"
#include "editors/memberedit/paramedit.h" // StandardPropertyParameters: offered on every property

#include <QByteArray>
#include <QList>

#include <optional>

// The server versions that choose which fields a page set shows and writes.
struct TPageVersions
{
    int Major = 0; // integer major version: class-name qualification, the 5 gates
    double Decimal = 0; // major + minor / 10: the 4.2 gates
    bool Newer() const { return Decimal >= 4.2 - 1e-9; }
    bool ProjectionsShown() const { return Major >= 5; }
};

// The "Basic", "SQL", "Index", "Foreign Keys", "Projections" and "Storage" pages of a class.
struct TClassPageValues
{
    QByteArray Name;
    QByteArray Super;
    QByteArray IncludeCode;
    QByteArray IncludeGenerator;
    QByteArray CompileAfter;
    QByteArray Description;
    QByteArray ProcedureBlockKeyword;
    QByteArray SystemKeyword;
    QByteArray FinalKeyword;
    QByteArray ClassType;
    QByteArray AbstractKeyword;
    QByteArray NoContextKeyword;
    bool Abstract = false;
    bool DataType = false;
    bool Final = false;
    bool System = false;
    bool Hidden = false;
    // Present only when the check list has the item (servers of 4.2 and later).
    std::optional<bool> NoContext;
    std::optional<bool> Dynamic;
    std::optional<bool> ProcedureBlock;
    // SQL page.
    QByteArray SqlTableName;
    bool DdlAllowed = false;
    QByteArray SqlRowIdName;
    bool SqlRowIdPrivate = false;
    QByteArray Owner;
    QByteArray ClientDataType;
    QByteArray SqlRoutinePrefix;
    QByteArray OdbcType;
    QByteArray ViewQuery;
    // Basic page, 4.2 and later.
    QByteArray Language;
    QByteArray Import;
    QByteArray SoapBodyUse;
    QByteArray SoapBindingStyle;
    QByteArray TimeCreated; // shown only
    QByteArray TimeChanged; // shown only
    // Storage page: 0 none, 1 serial, 2 persistent, 3 datatype, 4 view.
    int ClassTypeIndex = 0;
    QByteArray StorageStrategy;
    // Index page: the positions in the class's trigger list, in the order the list shows them.
    QList<int> TriggerOrder;
};

TClassPageValues ShowClassValues(const TCacheClass &Class);
// The class-type radio item of the flags: serial, persistent, datatype, view, else none.
int ClassTypeIndexOf(const TCacheClassHeader &Header);

// "Basic" and "SQL" pages of a property.
struct TPropertyPageValues
{
    QByteArray Name;
    QByteArray Type;
    int Collection = pcNone;
    QByteArray InitialExpression;
    QByteArray Description;
    QByteArray RelationshipCardinalityText;
    QByteArray RelationshipInverseText;
    QByteArray RelationshipPropertyText;
    bool Private = false;
    bool Calculated = false;
    bool Required = false;
    bool Final = false;
    bool MultiDimensional = false;
    bool Transient = false;
    QByteArray SqlFieldName;
    QByteArray SqlColumnNumber;
    QByteArray SqlListType;
    QByteArray SqlListDelimiter;
    bool SqlComputed = false;
    QByteArray SqlComputeCode;
    bool Relationship = false;
    QByteArray Cardinality;
    QByteArray Inverse;
    // The "name=value" lines of the parameters the property sets.
    TByteLines Parameters;
    // 4.2 and later.
    QByteArray SqlCollation;
    QByteArray SqlComputeOnChange;
    std::optional<bool> NotInheritable;
    std::optional<bool> ReadOnly;
    std::optional<bool> Internal;
    QByteArray SequenceNumber;
    bool HasUDLTexts = false; // shown only
};

TPropertyPageValues ShowPropertyValues(const TCacheProperty &Property, const TPageVersions &Versions);

// "Basic" and "Code" pages of a method.
struct TMethodPageValues
{
    QByteArray Name;
    QByteArray ReturnType;
    QByteArray Description;
    QByteArray FormalSpec;
    QByteArray CodeMode;
    TByteLines Code; // as it stands, tabs included
    bool Private = false;
    bool Final = false;
    bool SqlProc = false;
    QByteArray ProcedureBlock;
    QByteArray ClassMethod; // "ClassMethod" or "Method"
    QByteArray ClientMethod; // "ClientMethod" or empty
    // 4.2 and later.
    QByteArray Language;
    QByteArray SqlName;
    QByteArray GenerateAfter;
    QByteArray PlaceAfter;
    QByteArray ClientName;
    QByteArray PublicList;
    QByteArray SequenceNumber;
    QByteArray SoapBindingStyle;
    QByteArray SoapBodyUse;
    std::optional<bool> NotForProperty;
    std::optional<bool> NotInheritable;
    std::optional<bool> Abstract;
    std::optional<bool> WebMethod;
    std::optional<bool> Internal;
};

TMethodPageValues ShowMethodValues(const TCacheMethod &Method, const TPageVersions &Versions);
// "[ReturnType ]Class.Name(FormalSpec)" with the names in the server version's form.
QByteArray MethodPrototype(const TCacheMethod &Method, int MajorVersion);

// "Basic" page of a class parameter.
struct TParameterPageValues
{
    QByteArray Name;
    bool Final = false;
    QByteArray Default;
    QByteArray Description;
    QByteArray Constraint;
    QByteArray Flags;
    QByteArray Type;
    QByteArray SequenceNumber;
};

TParameterPageValues ShowParameterValues(const TCacheParameter &Parameter);

// "Basic" and "Query Text" pages of a query.
struct TQueryPageValues
{
    QByteArray Name;
    QByteArray FormalSpec;
    QByteArray Type;
    QByteArray ContainId; // the CONTAINID line's value
    QByteArray RowSpec; // the ROWSPEC line's value
    QByteArray Description;
    bool SqlView = false;
    QByteArray SqlViewName;
    bool SqlProc = false;
    QByteArray SqlQuery;
    QByteArray SqlName; // 4.2 and later
};

TQueryPageValues ShowQueryValues(const TCacheQuery &Query);
// The value of the "name=value" line whose name matches without regard to case; empty when none.
QByteArray ParameterLineValue(const TByteLines &Lines, const QByteArray &Name);
// Sets that line's value, appending "NAME=value" when there is none.
void SetParameterLineValue(TByteLines &Lines, const QByteArray &Name, const QByteArray &Value);

// "Basic" page of an XData block.
struct TXDataPageValues
{
    QByteArray Name;
    QByteArray Description;
    QByteArray MimeType;
    QByteArray XMLNamespace;
    QByteArray SchemaSpec;
    QByteArray Internal; // "Internal", "Not Internal" or empty
    QByteArray Deprecated; // "Deprecated", "Not Deprecated" or empty
    QByteArray Data;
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
