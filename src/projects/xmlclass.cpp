/*
 * Turns a class definition into a tree of XML elements and fills a class from such a tree. Static
 * tables pair element names with record members, and WriteFields and ReadField walk the same
 * tables, so a plain keyword needs one row to travel both ways. ExportClassToXML writes the header
 * first, then the members of all kinds merged by sequence number. ImportClassFromXML checks the
 * name and the code page, then gives the element to a TClassReader, whose Read sends the children
 * to the header table or to the reader of their kind. Unknown elements are reported as messages
 * and skipped.
 */
#include "projects/xmlclass.h"

#include "classmodel/classrequests.h"
#include "classmodel/classstore.h"
#include "connection/hexlines.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <variant>

namespace {

// How a keyword element carries its field.
enum class TXmlForm : quint8 {
    // The member's type is looked at before the form: a bool or an int is handled by its type
    // whatever form its row names. The form matters for byte arrays and for telling the two kinds
    // of line list apart. When reading, Upper is the one byte-array form treated differently; the
    // others store the text as it comes.
    Text, // a text element, written when not empty
    CData, // a CDATA element, written when not empty
    NotDefault, // a text element, written when not empty and not a fresh record's value
    Trimmed, // written trimmed, when not empty after trimming
    Upper, // written upper-cased, read lower-cased (a trigger's event and time)
    Flag, // "1" when set; read as a number, anything but 0 sets it
    Integer, // written when not 0
    Lines, // a CDATA body of lines, each followed by LF
    Params, // one empty Parameter element per name=value line
};

// The member types a row can point to. Another type needs an alternative here and a branch of its
// own in both WriteFields and ReadField, because the last branch of each takes whatever is left to
// be a list of lines.
template <class R>
using TXmlMember = std::variant<QByteArray R::*, bool R::*, int R::*, TByteLines R::*>;

// One row of a table. Element is compared with the tag exactly, so case matters, and the order of
// the rows is the order in which the elements are written.
template <class R>
struct TXmlField
{
    const char *Element;
    TXmlMember<R> Member;
    TXmlForm Form = TXmlForm::Text;
};

using F = TXmlForm;

// The model holds server bytes and the XML tree holds QString. Xml converts on the way out and
// Server on the way in, so a text that skipped them would miss the code-page conversion.
QString Xml(const QByteArray &text) { return XmlTextOf(text); }

QByteArray Server(const QString &text) { return ServerTextOf(text); }

QByteArray TrimmedText(const QByteArray &text)
{
    // Blanks and control characters at both ends.
    qsizetype from = 0, to = text.size();
    // The cast matters where char is signed: a byte above 127 would be negative, count as 32 or
    // less, and letters of the upper half of the code page would be cut off. A text of blanks
    // alone moves from up to size, the second loop stops at once, and the result is empty.
    while (from < to && quint8(text[from]) <= 32)
        ++from;
    while (to > from && quint8(text[to - 1]) <= 32)
        --to;
    return text.mid(from, to - from);
}

// Gives 0 for an empty text, a text that is no number and a number too large for int. So " 1 "
// sets a flag, while "true" reads as 0 and clears it.
int XmlNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// ---- The tables: one row per keyword element, shared by the writer and the reader

using H = TCacheClassHeader;
// ClassType, Final, Abstract and ProcedureBlock have no row because they need more than one member
// each and have code of their own. Read tries this table before the member kinds, so a row with a
// kind's name, such as "Query", would swallow the members of that kind.
const TXmlField<H> HeaderFields[] = {
    {"CompileAfter", &H::CompileAfter},
    {"Description", &H::Description, F::CData},
    {"DdlAllowed", &H::DdlAllowed, F::Flag},
    {"Owner", &H::Owner},
    {"Super", &H::Super},
    {"IncludeCode", &H::IncludeCode},
    {"IncludeGenerator", &H::IncludeGenerator},
    {"SqlCategory", &H::SqlCategory},
    {"SqlRowIdName", &H::SqlRowIdName},
    {"SqlRowIdPrivate", &H::SqlRowIdPrivate, F::Flag},
    {"Hidden", &H::Hidden, F::Flag},
    {"ClientDataType", &H::ClientDataType},
    {"Language", &H::Language},
    {"OdbcType", &H::OdbcType},
    {"SqlRoutinePrefix", &H::SqlRoutinePrefix},
    {"ViewQuery", &H::ViewQuery, F::Trimmed},
    {"Dynamic", &H::Dynamic, F::Flag},
    {"Import", &H::Import, F::Trimmed},
    {"SqlTableName", &H::SqlTableName, F::Trimmed},
    {"StorageStrategy", &H::StorageStrategy, F::Trimmed},
    {"TimeChanged", &H::TimeChanged, F::Trimmed},
    {"TimeCreated", &H::TimeCreated, F::Trimmed},
    {"SoapBodyUse", &H::SoapBodyUse},
    {"SoapBindingStyle", &H::SoapBindingStyle},
    {"ClassDefinitionError", &H::ClassDefinitionError, F::Flag},
};

using Q = TCacheQuery;
// SequenceNumber has no row in this or any other member table. The exporter expresses it by the
// order of the elements, and the reader picks it up through Sequence and IsSequence.
const TXmlField<Q> QueryFields[] = {
    {"Description", &Q::Description, F::CData},
    {"FormalSpec", &Q::FormalSpec},
    {"Parameter", &Q::Parameters, F::Params},
    {"SqlName", &Q::SqlName},
    {"SqlProc", &Q::SqlProc, F::Flag},
    {"SqlQuery", &Q::SqlQuery},
    {"SqlView", &Q::SqlView, F::Flag},
    {"SqlViewName", &Q::SqlViewName},
    {"Type", &Q::Type},
    {"Final", &Q::Final, F::Flag},
    {"NotInheritable", &Q::NotInheritable, F::Flag},
    {"Private", &Q::Private, F::Flag},
    {"WebMethod", &Q::WebMethod, F::Flag},
    {"SQLName", &Q::SqlName}, // an older name, read only (the first row of a member writes)
};

using P = TCacheParameter;
const TXmlField<P> ParameterFields[] = {
    {"Default", &P::Default},
    {"Description", &P::Description, F::CData},
    {"Final", &P::Final, F::Flag},
    {"Constraint", &P::Constraint},
    {"Flags", &P::Flags},
    {"Type", &P::Type},
    {"Internal", &P::Internal, F::Flag},
};

using I = TCacheIndex;
// The Parameter elements inside an index, query, property or projection carry name and value as
// attributes. They have nothing to do with the class's own Parameter members, whose keywords are
// child elements listed in ParameterFields.
const TXmlField<I> IndexFields[] = {
    {"Condition", &I::Condition},
    {"Data", &I::Data},
    {"Description", &I::Description, F::CData},
    {"Extent", &I::Extent, F::Flag},
    {"IdKey", &I::IdKey, F::Flag},
    {"PrimaryKey", &I::PrimaryKey, F::Flag},
    {"Properties", &I::Properties},
    {"SqlName", &I::SqlName},
    {"Type", &I::Type},
    {"TypeClass", &I::TypeClass},
    {"Unique", &I::Unique, F::Flag},
    {"Parameter", &I::Parameters, F::Params},
};

using T = TCacheTrigger;
// Event and Time are lower case in the model and upper case in the file: "insert" is written as
// "INSERT" and read back as "insert". A value in mixed case does not survive the round trip.
const TXmlField<T> TriggerFields[] = {
    {"Code", &T::Code},
    {"Description", &T::Description, F::CData},
    {"Event", &T::Event, F::Upper},
    {"Order", &T::Order},
    {"Time", &T::Time, F::Upper},
    {"Foreach", &T::Foreach},
    {"Language", &T::Language},
    {"Final", &T::Final, F::Flag},
    {"SqlName", &T::SqlName},
};

using K = TForeignKey;
const TXmlField<K> ForeignKeyFields[] = {
    {"Description", &K::Description, F::CData},
    {"OnDelete", &K::OnDelete},
    {"OnUpdate", &K::OnUpdate},
    {"Properties", &K::Properties},
    {"ReferencedClass", &K::ReferencedClass},
    {"ReferencedKey", &K::ReferencedKey},
    {"SqlName", &K::SqlName},
};

// Implementation and ProcedureBlock have code of their own.
using M = TCacheMethod;
// CodeMode is left out when it equals the value of a fresh TCacheMethod, and ReadMethod puts
// "code" where the element is absent. The two values must agree, or a method would change its mode
// by being exported and imported.
const TXmlField<M> MethodFields[] = {
    {"ClassMethod", &M::ClassMethod, F::Flag},
    {"ClientMethod", &M::ClientMethod, F::Flag},
    {"CodeMode", &M::CodeMode, F::NotDefault},
    {"Description", &M::Description, F::CData},
    {"Final", &M::Final, F::Flag},
    {"Internal", &M::Internal, F::Flag},
    {"ReturnType", &M::ReturnType},
    {"FormalSpec", &M::FormalSpec},
    {"NotInheritable", &M::NotInheritable, F::Flag},
    {"Private", &M::Private, F::Flag},
    {"SqlProc", &M::SqlProc, F::Flag},
    {"GenerateAfter", &M::GenerateAfter},
    {"NotForProperty", &M::NotForProperty, F::Flag},
    {"SqlName", &M::SqlName},
    {"PlaceAfter", &M::PlaceAfter},
    {"Language", &M::Language},
    {"Abstract", &M::Abstract, F::Flag},
    {"ClientName", &M::ClientName},
    {"PublicList", &M::PublicList},
    {"WebMethod", &M::WebMethod, F::Flag},
    {"SoapBindingStyle", &M::SoapBindingStyle},
    {"SoapBodyUse", &M::SoapBodyUse},
    {"ServerOnly", &M::ServerOnly, F::Flag},
    {"SoapNameSpace", &M::SoapNameSpace},
    {"SQLProc", &M::SqlProc, F::Flag}, // an older name, read only
};

// Collection and the property's UDL texts have code of their own.
using R = TCacheProperty;
// A property can have several Parameter elements, one per line of Parameters, so that row adds to
// its member when read, while the other rows replace theirs.
const TXmlField<R> PropertyFields[] = {
    {"Calculated", &R::Calculated, F::Flag},
    {"Cardinality", &R::Cardinality},
    {"Description", &R::Description, F::CData},
    {"Final", &R::Final, F::Flag},
    {"Internal", &R::Internal, F::Flag},
    {"InitialExpression", &R::InitialExpression},
    {"Inverse", &R::Inverse},
    {"MultiDimensional", &R::MultiDimensional, F::Flag},
    {"NotInheritable", &R::NotInheritable, F::Flag},
    {"OnDelete", &R::OnDelete},
    {"Parameter", &R::Parameters, F::Params},
    {"Private", &R::Private, F::Flag},
    {"Relationship", &R::Relationship, F::Flag},
    {"Required", &R::Required, F::Flag},
    {"SqlCollation", &R::SqlCollation},
    {"SqlColumnNumber", &R::SqlColumnNumber},
    {"SqlComputeCode", &R::SqlComputeCode},
    {"SqlComputed", &R::SqlComputed, F::Flag},
    {"SqlComputeOnChange", &R::SqlComputeOnChange},
    {"SqlFieldName", &R::SqlFieldName},
    {"SqlListDelimiter", &R::SqlListDelimiter},
    {"SqlListType", &R::SqlListType},
    {"Transient", &R::Transient, F::Flag},
    {"Type", &R::Type},
    {"ClientName", &R::ClientName},
    {"ReadOnly", &R::ReadOnly, F::Flag},
    {"MultiDimansional", &R::MultiDimensional, F::Flag}, // a misspelling older files carry, read only
};

using J = TCacheProjection;
const TXmlField<J> ProjectionFields[] = {
    {"Description", &J::Description, F::CData},
    {"Type", &J::Type},
    {"Parameter", &J::Parameters, F::Params},
};

using U = TCacheUDLTextDefinition;
// TextType is an int and 0 is not written, so an absent element leaves the number the new text
// started with. Content goes out as a CDATA body, one LF after each line.
const TXmlField<U> UDLTextFields[] = {
    {"Category", &U::Category},
    {"TextType", &U::TextType, F::Integer},
    {"Content", &U::Lines, F::Lines},
};

// Data has code of its own (lines joined by CR LF in the model).
using X = TCacheXData;
const TXmlField<X> XDataFields[] = {
    {"Description", &X::Description, F::CData}, {"MimeType", &X::MimeType}, {"SchemaSpec", &X::SchemaSpec},
    {"XMLNamespace", &X::XMLNamespace},         {"Internal", &X::Internal}, {"Deprecated", &X::Deprecated},
};

using S = TStorageDefinitionFields;
// This table and the ones for the storage parts below are typed on the plain field structs, not on
// the definition types that also hold child lists. Callers therefore name the struct, as in
// WriteFields<S>, because the compiler would otherwise deduce two different record types from the
// record and the table.
const TXmlField<S> StorageFields[] = {
    {"Type", &S::Type},
    {"DataLocation", &S::DataLocation},
    {"IndexLocation", &S::IndexLocation},
    {"IdLocation", &S::IdLocation},
    {"DefaultData", &S::DefaultData},
    {"Description", &S::Description, F::CData},
    {"State", &S::State},
    {"StreamLocation", &S::StreamLocation},
    {"SqlRowIdProperty", &S::SqlRowIdProperty},
    {"Final", &S::Final, F::Flag},
    {"IdExpression", &S::IdExpression},
    {"SqlIdExpression", &S::SqlIdExpression},
    {"SqlRowIdName", &S::SqlRowIdName},
    {"SqlTableNumber", &S::SqlTableNumber},
    {"SqlChildSub", &S::SqlChildSub},
    {"ExtentSize", &S::ExtentSize},
};

using SD = TStorageDataFields;
// The tag and the member may differ in name: the element StorageDataType fills Type. Renaming the
// member is harmless, while changing the string changes the file format.
const TXmlField<SD> StorageDataFields[] = {
    {"Structure", &SD::Structure},
    {"Attribute", &SD::Attribute},
    {"Location", &SD::Location},
    {"StorageDataType", &SD::Type},
};

using SI = TStorageIndexFields;
const TXmlField<SI> StorageIndexFields[] = {{"Location", &SI::Location}};

using SP = TStoragePropertyFields;
const TXmlField<SP> StoragePropertyFields[] = {
    {"Selectivity", &SP::Selectivity},
    {"AverageFieldSize", &SP::AverageFieldSize},
    {"OutlierSelectivity", &SP::OutlierSelectivity},
};

using MP = TSQLMapFields;
const TXmlField<MP> SQLMapFields[] = {
    {"Type", &MP::Type},
    {"Global", &MP::Global},
    {"PopulationPct", &MP::PopulationPct},
    {"PopulationType", &MP::PopulationType},
    {"Structure", &MP::Structure},
    {"Condition", &MP::Condition},
    {"ConditionFields", &MP::ConditionFields},
    {"RowReference", &MP::RowReference},
    {"ConditionalWithHostVars", &MP::ConditionalWithHostVars, F::Flag},
    {"BlockCount", &MP::BlockCount},
};

using MR = TSQLMapRowIdSpecFields;
const TXmlField<MR> RowIdSpecFields[] = {{"Expression", &MR::Expression}, {"Field", &MR::Field}};

using MD = TSQLMapDataFields;
const TXmlField<MD> MapDataFields[] = {
    {"Delimiter", &MD::Delimiter},
    {"Node", &MD::Node},
    {"Piece", &MD::Piece},
    {"RetrievalCode", &MD::RetrievalCode},
};

using MS = TSQLMapSubscriptFields;
const TXmlField<MS> SubscriptFields[] = {
    {"AccessType", &MS::AccessType},         {"Delimiter", &MS::Delimiter}, {"Expression", &MS::Expression},
    {"LoopInitValue", &MS::LoopInitValue},   {"NextCode", &MS::NextCode},   {"StartValue", &MS::StartValue},
    {"StopExpression", &MS::StopExpression}, {"StopValue", &MS::StopValue}, {"DataAccess", &MS::DataAccess},
    {"NullMarker", &MS::NullMarker},
};

using MI = TSQLMapInvalidConditionFields;
const TXmlField<MI> InvalidConditionFields[] = {{"Expression", &MI::Expression}};

using MA = TSQLMapSubAccessvarFields;
const TXmlField<MA> AccessvarFields[] = {{"Code", &MA::Code}, {"Variable", &MA::Variable}};

// ---- Writing

// The name and value of a name=value line; no "=" gives no value.
std::pair<QByteArray, std::optional<QByteArray>> SplitParameter(const QByteArray &line)
{
    // Cuts at the first "=", so "A=B=C" gives "A" and "B=C". "A=" gives a value that is present
    // but empty, unlike "A", which gives none; the writer leaves out the value attribute for both.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return {line, std::nullopt};
    return {line.left(eq), line.mid(eq + 1)};
}

// Writes the keywords that have something to say and leaves out empty ones. An omitted element
// means that the reader leaves the member as the new record had it, so the defaults of new records
// are part of the format.
template <class Rec>
void WriteFields(TXmlNode &element, const Rec &record, std::span<const TXmlField<Rec>> fields)
{
    QSet<QByteArray> written;
    for (const TXmlField<Rec> &field : fields) {
        // A second row for an element (an older spelling) is for reading only.
        if (written.contains(field.Element))
            continue;
        written.insert(field.Element);
        const QString tag = QLatin1String(field.Element);
        // The lambda is compiled once for each member type of TXmlMember, and std::visit runs the
        // one that fits this row. That is why the type is tested with if constexpr and the form,
        // known only at run time, with a switch or a plain if.
        std::visit(
            [&](auto member) {
                using V = std::remove_cvref_t<decltype(record.*member)>;
                const V &value = record.*member;
                if constexpr (std::is_same_v<V, QByteArray>) {
                    switch (field.Form) {
                    case F::CData:
                        if (!value.isEmpty())
                            AddCDataElement(element, tag, Xml(value));
                        break;
                    case F::NotDefault:
                        // Rec{} is a record as it is before anyone fills it, so the comparison
                        // follows the struct's own initial value without a second copy of it here.
                        if (!value.isEmpty() && value != Rec{}.*member)
                            AddTextElement(element, tag, Xml(value));
                        break;
                    case F::Trimmed:
                        // Trimmed before the test, so a text of blanks alone writes no element
                        // instead of an empty one.
                        if (!TrimmedText(value).isEmpty())
                            AddTextElement(element, tag, Xml(TrimmedText(value)));
                        break;
                    case F::Upper:
                        if (!value.isEmpty())
                            AddTextElement(element, tag, Xml(value.toUpper()));
                        break;
                    default:
                        if (!value.isEmpty())
                            AddTextElement(element, tag, Xml(value));
                        break;
                    }
                } else if constexpr (std::is_same_v<V, bool>) {
                    // There is no "0" for a cleared flag here. Keywords that must tell "no" from
                    // "not said" go through WriteThreeValued or the ProcedureBlock code of
                    // WriteMethod.
                    if (value)
                        AddTextElement(element, tag, QStringLiteral("1"));
                } else if constexpr (std::is_same_v<V, int>) {
                    if (value != 0)
                        AddTextElement(element, tag, QString::number(value));
                } else if (field.Form == F::Params) {
                    // The lines "A=1" and "B=2" become two elements with the same tag, the first
                    // with name A and value 1, the second with name B and value 2. ReadField
                    // appends one line per element, so their order is kept.
                    for (const QByteArray &line : value) {
                        const auto [name, parameterValue] = SplitParameter(line);
                        TXmlNode *parameter = AddElement(element, tag);
                        parameter->SetAttribute(QStringLiteral("name"), Xml(name));
                        // An empty value is written as no value, as the server's own exports do.
                        if (parameterValue && !parameterValue->isEmpty())
                            parameter->SetAttribute(QStringLiteral("value"), Xml(*parameterValue));
                    }
                } else if (!value.isEmpty()) {
                    // Each line gets its LF, the last one too, so the reader can tell a list that
                    // ends with an empty line from one that does not.
                    AddCDataElement(element, tag, XmlLinesText(value));
                }
            },
            field.Member);
    }
}

// Lets callers pass a table by name, with its length taken from the array type. The call inside
// passes a span, which selects the overload above and not this one again.
template <class Rec, size_t N>
void WriteFields(TXmlNode &element, const Rec &record, const TXmlField<Rec> (&fields)[N])
{
    WriteFields<Rec>(element, record, std::span<const TXmlField<Rec>>(fields, N));
}

TXmlNode *AddMemberElement(TXmlNode &parent, const QString &kind, const QByteArray &name)
{
    TXmlNode *element = AddElement(parent, kind);
    element->SetAttribute(QStringLiteral("name"), Xml(name));
    return element;
}

void EndLine(TXmlNode &element) { EndElement(element, QStringLiteral("\n")); }

// For the texts of a property. Those of the class itself go through the common member list of
// ExportClassToXML, where their element is created and ended.
void WriteUDLText(TXmlNode &parent, const TCacheUDLTextDefinition &text)
{
    TXmlNode *element = AddMemberElement(parent, QStringLiteral("UDLText"), text.Name);
    WriteFields(*element, text, UDLTextFields);
    EndLine(*element);
}

void WriteMethod(TXmlNode &element, const TCacheMethod &method)
{
    WriteFields(element, method, MethodFields);
    // Three states: the exact keyword gives "1", the keyword with "Not " before it gives "0", and
    // anything else writes no element. ReadMethod clears the keyword first, so the absence of the
    // element survives the round trip.
    if (method.ProcedureBlock == "ProcedureBlock" || method.ProcedureBlock == "Not ProcedureBlock")
        AddTextElement(element, QStringLiteral("ProcedureBlock"),
                       method.ProcedureBlock == "ProcedureBlock" ? QStringLiteral("1") : QStringLiteral("0"));
    // These modes hold a single expression, so line breaks have no meaning in them: the lines " a"
    // and "b " are joined to " a b " and written as "a b". It comes back as one line, not as the
    // two it was.
    if (method.CodeMode == "expression" || method.CodeMode == "call") {
        // One line: the expression or the call, trimmed.
        AddCDataElement(element, QStringLiteral("Implementation"), Xml(TrimmedText(method.Code.join(' '))));
    } else {
        // Added for a method without code as well, with an empty text, which reads back as no
        // lines.
        AddCDataElement(element, QStringLiteral("Implementation"), XmlLinesText(method.Code));
    }
}

void WriteProperty(TXmlNode &element, const TCacheProperty &property)
{
    WriteFields(element, property, PropertyFields);
    // pcNone is the end of the range, not a kind, so a property that is no collection writes
    // nothing, and ReadProperty starts from pcNone to match.
    if (property.Collection >= pcArray && property.Collection < pcNone)
        AddTextElement(element, QStringLiteral("Collection"), Xml(CollectionName(property.Collection)));
    for (const TCacheUDLTextDefinition &text : property.UDLTexts)
        WriteUDLText(element, text);
}

void WriteXData(TXmlNode &element, const TCacheXData &xdata)
{
    WriteFields(element, xdata, XDataFields);
    // The text is split and joined again to turn its line ends into LF: "a\r\nb\r\n" becomes
    // "a\nb\n". A last line without a break gains one.
    if (!xdata.Data.isEmpty())
        AddCDataElement(element, QStringLiteral("Data"), XmlLinesText(XmlTextLines(Xml(xdata.Data))));
}

// The keywords come first, then the invalid conditions and the access variables, each as a named
// child. ReadSubscript accepts them in any order, but keeps the order within each list.
void WriteSubscript(TXmlNode &parent, const TSQLMapSubscriptDefinition &subscript)
{
    TXmlNode *element = AddMemberElement(parent, QStringLiteral("Subscript"), subscript.Name);
    WriteFields<MS>(*element, subscript, SubscriptFields);
    for (const TSQLMapInvalidCondition &condition : subscript.InvalidConditions) {
        TXmlNode *child = AddMemberElement(*element, QStringLiteral("Invalidcondition"), condition.Name);
        WriteFields<MI>(*child, condition, InvalidConditionFields);
    }
    for (const TSQLMapSubAccessvar &accessvar : subscript.Accessvars) {
        TXmlNode *child = AddMemberElement(*element, QStringLiteral("Accessvar"), accessvar.Name);
        WriteFields<MA>(*child, accessvar, AccessvarFields);
    }
}

// The Data elements written here belong to the map and have keywords other than the Data elements
// directly under a storage. The parent decides which table applies, and the reader follows the
// same nesting.
void WriteSQLMap(TXmlNode &parent, const TSQLMapDefinition &map)
{
    TXmlNode *element = AddMemberElement(parent, QStringLiteral("SQLMap"), map.Name);
    WriteFields<MP>(*element, map, SQLMapFields);
    for (const TSQLMapRowIdSpecDefinition &spec : map.RowIdSpecs)
        WriteFields<MR>(*AddMemberElement(*element, QStringLiteral("RowIdSpec"), spec.Name), spec, RowIdSpecFields);
    for (const TSQLMapDataDefinition &data : map.Data)
        WriteFields<MD>(*AddMemberElement(*element, QStringLiteral("Data"), data.Name), data, MapDataFields);
    for (const TSQLMapSubscriptDefinition &subscript : map.Subscripts)
        WriteSubscript(*element, subscript);
    EndLine(*element);
}

// Every storage is written with all it holds, whatever its type: the keywords, the data nodes,
// the index locations, the SQL maps and the statistics.
void WriteStorage(TXmlNode &element, const TStorageDefinition &storage)
{
    WriteFields<S>(element, storage, StorageFields);
    for (const TStorageDataDefinition &data : storage.Data) {
        TXmlNode *child = AddMemberElement(element, QStringLiteral("Data"), data.Name);
        WriteFields<SD>(*child, data, StorageDataFields);
        // Written even when empty: an empty subscript is a keyword of its own.
        AddTextElement(*child, QStringLiteral("Subscript"), Xml(data.Subscript));
        // A Value element holds a second Value element with the text, the name being an attribute
        // of the outer one. Values with an empty text are dropped, so their names are not found
        // again after an import.
        for (const TStorageDataValueDefinition &value : data.Values) {
            if (value.Value.isEmpty())
                continue;
            TXmlNode *valueElement = AddMemberElement(*child, QStringLiteral("Value"), value.Name);
            AddTextElement(*valueElement, QStringLiteral("Value"), Xml(value.Value));
            EndLine(*valueElement);
        }
        EndLine(*child);
    }
    for (const TStorageIndexDefinition &index : storage.Indices) {
        TXmlNode *child = AddMemberElement(element, QStringLiteral("Index"), index.Name);
        WriteFields<SI>(*child, index, StorageIndexFields);
    }
    // The maps of all SQL definitions become direct children of the storage. Their grouping is not
    // written, and ReadStorage adds each map to what GetSQLDefinition returns.
    for (const TSQLDefinition &sql : storage.SQLMaps)
        for (const TSQLMapDefinition &map : sql.Maps)
            WriteSQLMap(element, map);
    for (const TStoragePropertyFields &statistics : storage.Properties) {
        TXmlNode *child = AddMemberElement(element, QStringLiteral("Property"), statistics.Name);
        WriteFields(*child, statistics, StoragePropertyFields);
        EndLine(*child);
    }
}

// The returned function keeps references to the record and the table, not copies. The record must
// outlive it, which holds in ExportClassToXML because the loops refer to records inside Class and
// the functions are run before it returns.
template <class Rec, size_t N>
std::function<void(TXmlNode &)> FieldsWriter(const Rec &record, const TXmlField<Rec> (&fields)[N])
{
    return [&record, &fields](TXmlNode &element) { WriteFields(element, record, fields); };
}

// One member to write: its kind's element, its place in the source, and its writer.
struct TMemberToWrite
{
    int Sequence;
    int KindRank;
    QString Kind;
    QByteArray Name;
    // Fills an element that already exists and has its name, so the function writes keywords and
    // children and neither creates nor ends the element.
    std::function<void(TXmlNode &)> Write;
};

void WriteClassType(TXmlNode &element, const TCacheClass &Class)
{
    // The stored type text wins. The four flags are consulted only when it is empty, and each flag
    // that is set writes an element of its own.
    if (!Class.ClassType.isEmpty()) {
        AddTextElement(element, QStringLiteral("ClassType"), Xml(Class.ClassType));
        return;
    }
    const std::pair<bool, const char *> types[] = {
        {Class.Serial, "serial"}, {Class.Persistent, "persistent"}, {Class.DataType, "datatype"}, {Class.View, "view"}};
    for (const auto &[set, name] : types)
        if (set)
            AddTextElement(element, QStringLiteral("ClassType"), QLatin1String(name));
}

// A three-valued class keyword: "1" when the class sets it, "0" when it clears it.
void WriteThreeValued(TXmlNode &element, const char *tag, const QByteArray &keyword, bool flag, bool fallback)
{
    // The class's own keyword decides first: for the tag Final, "Final" gives "1" and "Not Final"
    // gives "0". With neither, the flag is written only where it differs from fallback, so with
    // fallback false a true flag gives "1" and a false one nothing. Passing the same value for
    // flag and fallback leaves the keyword as the only source.
    if (keyword == tag)
        AddTextElement(element, QLatin1String(tag), QStringLiteral("1"));
    else if (keyword == QByteArray("Not ") + tag)
        AddTextElement(element, QLatin1String(tag), QStringLiteral("0"));
    else if (flag != fallback)
        AddTextElement(element, QLatin1String(tag), flag ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

// Takes CR LF, a lone CR and a lone LF as one line end each. "a\r\n\nb" gives "a", an empty line
// and "b". A break at the very end closes the last line and does not open another, so "a\n" gives
// one line and an empty text gives none.
TByteLines XmlTextLines(const QString &Text)
{
    TByteLines lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] != u'\r' && Text[i] != u'\n')
            continue;
        lines.append(Server(Text.mid(start, i - start)));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line after each real one.
        if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Only a last line without a break is left over here; after a closing break start equals the
    // size.
    if (start < Text.size())
        lines.append(Server(Text.mid(start)));
    return lines;
}

// The counterpart of XmlTextLines. The lines "a" and "" become "a\n\n", which splits back into the
// same two. With LF only between the lines, the text would be "a\n" and the empty last line would
// be lost.
QString XmlLinesText(const TByteLines &Lines)
{
    QString text;
    for (const QByteArray &line : Lines)
        text += Xml(line) + u'\n';
    return text;
}

// The kind names passed to add become the element tags and must match the tags tested in
// TClassReader::Read, or an exported member would be reported as unknown on import.
void ExportClassToXML(TXmlNode &Element, const TCacheClass &Class)
{
    Element.SetAttribute(QStringLiteral("name"), Xml(Class.Name));
    WriteClassType(Element, Class);
    WriteThreeValued(Element, "Final", Class.FinalKeyword, Class.Final, false);
    WriteThreeValued(Element, "Abstract", Class.AbstractKeyword, Class.Abstract, false);
    // The flag is worked out from the superclasses where the class does not say: only the keyword
    // is the class's own.
    WriteThreeValued(Element, "ProcedureBlock", Class.ProcedureBlockKeyword, false, false);
    WriteFields<H>(Element, Class, HeaderFields);

    // Members are gathered here before any is written, because a class keeps one list per kind
    // while their order in the source runs across the kinds.
    std::vector<TMemberToWrite> members;
    auto add = [&members](int sequence, const char *kind, const QByteArray &name,
                          std::function<void(TXmlNode &)> write) {
        members.push_back({sequence, int(members.size()), QLatin1String(kind), name, std::move(write)});
    };
    for (const TCacheQuery &query : Class.Queries)
        add(query.SequenceNumber, "Query", query.Name, FieldsWriter(query, QueryFields));
    for (const TCacheParameter &parameter : Class.Parameters)
        add(parameter.SequenceNumber, "Parameter", parameter.Name, FieldsWriter(parameter, ParameterFields));
    for (const TCacheIndex &index : Class.Indices)
        add(index.SequenceNumber, "Index", index.Name, FieldsWriter(index, IndexFields));
    for (const TCacheTrigger &trigger : Class.Triggers)
        add(trigger.SequenceNumber, "Trigger", trigger.Name, FieldsWriter(trigger, TriggerFields));
    for (const TForeignKey &key : Class.ForeignKeys)
        add(key.SequenceNumber, "ForeignKey", key.Name, FieldsWriter(key, ForeignKeyFields));
    for (const TCacheMethod &method : Class.Methods)
        add(method.SequenceNumber, "Method", method.Name, [&method](TXmlNode &e) { WriteMethod(e, method); });
    for (const TCacheProperty &property : Class.Properties)
        add(property.SequenceNumber, "Property", property.Name,
            [&property](TXmlNode &e) { WriteProperty(e, property); });
    for (const TStorageDefinition &storage : Class.Storages)
        add(storage.SequenceNumber, "Storage", storage.Name, [&storage](TXmlNode &e) { WriteStorage(e, storage); });
    for (const TCacheProjection &projection : Class.Projections)
        add(projection.SequenceNumber, "Projection", projection.Name, FieldsWriter(projection, ProjectionFields));
    for (const TCacheUDLTextDefinition &text : Class.UDLTexts)
        add(text.SequenceNumber, "UDLText", text.Name, FieldsWriter(text, UDLTextFields));
    for (const TCacheXData &xdata : Class.XDatas)
        add(xdata.SequenceNumber, "XData", xdata.Name, [&xdata](TXmlNode &e) { WriteXData(e, xdata); });
    // The sort has to be stable: members with equal numbers stay in the order they were added, by
    // kind and then by place in the list. A query with 3, a method with 1 and a property with 1
    // come out as method, property, query.
    std::stable_sort(members.begin(), members.end(),
                     [](const TMemberToWrite &a, const TMemberToWrite &b) { return a.Sequence < b.Sequence; });
    // The numbers themselves are not written, only the order they give. Members numbered 10 and 20
    // are therefore 1 and 2 after an import, because the reader counts positions.
    for (const TMemberToWrite &member : members) {
        TXmlNode *element = AddMemberElement(Element, member.Kind, member.Name);
        member.Write(*element);
        EndLine(*element);
    }
}

// ---- Reading

namespace {

// Fills one class from one element. Position runs on from member to member and is never reset, so
// a second element needs a new reader. Class and Messages are held by reference and must outlive
// the reader.
class TClassReader
{
public:
    TClassReader(TCacheClass &AClass, QStringList &AMessages) : Class(AClass), Messages(AMessages) {}

    void Read(const TXmlNode &element);

private:
    TCacheClass &Class;
    QStringList &Messages;
    int Position = 0; // members read so far: the source order of those without a SequenceNumber

    // Adds a message and lets the reading go on, so a file with newer or foreign keywords still
    // gives a class. The parent may be missing, in which case its tag is shown as empty.
    void Unknown(const TXmlNode &child)
    {
        const TXmlNode *parent = child.ParentElement();
        Messages << QStringLiteral("Unknown tag %1 of tag %2, skipped.")
                        .arg(child.Tag(), parent ? parent->Tag() : QString());
    }

    // Reads child into the record when a row of the table names its tag.
    template <class Rec>
    static bool ReadField(const TXmlNode &child, Rec &record, std::span<const TXmlField<Rec>> fields)
    {
        // The first row with the tag wins, and the result is true even when the text makes no
        // sense for the member, so a bad number becomes 0 without a message. False means only that
        // the table has no such tag.
        for (const TXmlField<Rec> &field : fields) {
            if (child.Tag() != QLatin1String(field.Element))
                continue;
            std::visit(
                [&](auto member) {
                    using V = std::remove_cvref_t<decltype(record.*member)>;
                    V &value = record.*member;
                    if constexpr (std::is_same_v<V, QByteArray>) {
                        // Replaces what the record held, so if the element is repeated the last
                        // one counts. An empty element empties the member, while an absent one
                        // leaves it alone.
                        value = Server(child.TextContent());
                        if (field.Form == F::Upper)
                            value = value.toLower();
                    } else if constexpr (std::is_same_v<V, bool>) {
                        value = XmlNumber(child.TextContent()) != 0;
                    } else if constexpr (std::is_same_v<V, int>) {
                        value = XmlNumber(child.TextContent());
                    } else if (field.Form == F::Params) {
                        // Appends, because each element is one line of the list. The "=" is put in
                        // even if the line had none when it was written, so a bare name comes back
                        // with "=" after it.
                        value.append(Server(child.Attribute(QStringLiteral("name"))) + '='
                                     + Server(child.Attribute(QStringLiteral("value"))));
                    } else {
                        value = XmlTextLines(child.TextContent());
                    }
                },
                field.Member);
            return true;
        }
        return false;
    }

    template <class Rec, size_t N>
    static bool ReadField(const TXmlNode &child, Rec &record, const TXmlField<Rec> (&fields)[N])
    {
        return ReadField<Rec>(child, record, std::span<const TXmlField<Rec>>(fields, N));
    }

    // Every child element through the table, the rest through Other (false: reported).
    template <class Rec, size_t N>
    void ReadChildren(const TXmlNode &element, Rec &record, const TXmlField<Rec> (&fields)[N],
                      const std::function<bool(const TXmlNode &)> &Other = {})
    {
        // The order of the tests matters: the table is asked first, Other only about tags the
        // table lacks, and a message is added when both refuse. An empty Other is tested before
        // the call because calling it would throw.
        for (const TXmlNode *child : element.ChildElements())
            if (!ReadField<Rec>(*child, record, fields) && !(Other && Other(*child)))
                Unknown(*child);
    }

    // The member's place in the source: its SequenceNumber element, else its position.
    // Counter counts the members of the same owner (the class, or one property's UDL texts).
    static int Sequence(const TXmlNode &element, int &counter)
    {
        // Counts a member even when it brings its own number, so numbered and unnumbered members
        // can be mixed: if the first says 10 and the second says nothing, they get 10 and 2. It
        // must run exactly once per member, since a second call would shift the ones that follow.
        ++counter;
        const TXmlNode *sequence = element.FirstChildElement(QStringLiteral("SequenceNumber"));
        return sequence ? XmlNumber(sequence->TextContent()) : counter;
    }
    int Sequence(const TXmlNode &element) { return Sequence(element, Position); }

    // A member whose keywords are all in its table.
    template <class Rec, size_t N>
    void ReadMember(const TXmlNode &element, Rec *record, const TXmlField<Rec> (&fields)[N])
    {
        // The sequence element is read here, directly from the member. IsSequence in the next call
        // does not read it again; it accepts the tag so that it is not reported as unknown.
        record->SequenceNumber = Sequence(element);
        ReadChildren(element, *record, fields, IsSequence);
    }

    static bool IsSequence(const TXmlNode &child) { return child.Tag() == QLatin1String("SequenceNumber"); }

    static QByteArray NameOf(const TXmlNode &element) { return Server(element.Attribute(QStringLiteral("name"))); }

    // counter belongs to the owner of the list: ReadProperty passes a count that starts at 0 for
    // each property, while texts of the class share Position with the other members. The text is
    // moved into the list last, since it can no longer be used here afterwards.
    void ReadUDLText(const TXmlNode &element, TCacheUDLTexts &list, int &counter)
    {
        auto text = TCacheClass::NewUDLText(NameOf(element));
        text->SequenceNumber = Sequence(element, counter);
        ReadChildren(element, *text, UDLTextFields, IsSequence);
        list.Add(std::move(text));
    }

    void ReadMethod(const TXmlNode &element)
    {
        TCacheMethod &method = *Class.AddMethod(NameOf(element));
        method.SequenceNumber = Sequence(element);
        // An absent element has to mean that the method says nothing about it, so whatever
        // AddMethod put there is removed before the children are read.
        method.ProcedureBlock.clear();
        method.CodeMode = "code";
        ReadChildren(element, method, MethodFields, [&method](const TXmlNode &child) {
            if (child.Tag() == QLatin1String("Implementation")) {
                method.Code = XmlTextLines(child.TextContent());
            } else if (child.Tag() == QLatin1String("ProcedureBlock")) {
                bool number = false;
                // "1" gives the keyword, "0" and a text that is no number give its negation, and
                // any other number, such as "2", leaves the keyword empty.
                const int value = child.TextContent().trimmed().toInt(&number);
                method.ProcedureBlock = !number || value == 0 ? "Not ProcedureBlock"
                    : value == 1                              ? "ProcedureBlock"
                                                              : "";
            } else {
                return IsSequence(child);
            }
            return true;
        });
        // The dictionary's SqlProc is also the keyword's flag, as a load from the server sets both.
        method.SqlProcListed = method.SqlProc;
        // The two return type members are derived from ReturnType, which is known only after the
        // children have been read, so these lines must stay behind ReadChildren.
        method.HasReturnType = !method.ReturnType.isEmpty();
        method.ReturnTypeKind = TCacheClass::ReturnTypeKind(method.ReturnType);
    }

    void ReadProperty(const TXmlNode &element)
    {
        TCacheProperty &property = *Class.AddProperty(NameOf(element));
        property.SequenceNumber = Sequence(element);
        // Set before the children because the Collection element is absent for a property that is
        // no collection.
        property.Collection = pcNone;
        int texts = 0;
        ReadChildren(element, property, PropertyFields, [this, &property, &texts](const TXmlNode &child) {
            if (child.Tag() == QLatin1String("Collection")) {
                const QByteArray name = Server(child.TextContent());
                // The file holds the collection's name, not its number, so the kinds are tried
                // until one has that name. A name that fits none leaves pcNone and adds no
                // message.
                for (int kind = pcArray; kind < pcNone; ++kind)
                    if (CollectionName(kind) == name)
                        property.Collection = kind;
            } else if (child.Tag() == QLatin1String("UDLText")) {
                ReadUDLText(child, property.UDLTexts, texts);
            } else {
                return IsSequence(child);
            }
            return true;
        });
        // Depends on Type and so has to wait until the children have been read.
        property.TypeKind = TCacheClass::ReturnTypeKind(property.Type);
    }

    void ReadXData(const TXmlNode &element)
    {
        TCacheXData &xdata = *Class.AddXData(NameOf(element));
        xdata.SequenceNumber = Sequence(element);
        ReadChildren(element, xdata, XDataFields, [&xdata](const TXmlNode &child) {
            // Every line ends with CR LF, the last one too, as the server keeps the text: an empty
            // last line stays a line.
            if (child.Tag() == QLatin1String("Data"))
                xdata.Data = JoinServerLines(XmlTextLines(child.TextContent()));
            else
                return IsSequence(child);
            return true;
        });
    }

    // A SequenceNumber is not accepted in a subscript or in its children, unlike in the class
    // members: their order is simply that of the elements, and such a tag would be reported.
    void ReadSubscript(const TXmlNode &element, TSQLMapSubscriptDefinition &subscript)
    {
        ReadChildren<MS>(element, subscript, SubscriptFields, [this, &subscript](const TXmlNode &child) {
            if (child.Tag() == QLatin1String("Invalidcondition")) {
                TSQLMapInvalidCondition &condition = *subscript.InvalidConditions.Add();
                condition.Name = NameOf(child);
                ReadChildren<MI>(child, condition, InvalidConditionFields);
            } else if (child.Tag() == QLatin1String("Accessvar")) {
                TSQLMapSubAccessvar &accessvar = *subscript.Accessvars.Add();
                accessvar.Name = NameOf(child);
                ReadChildren<MA>(child, accessvar, AccessvarFields);
            } else {
                return false;
            }
            return true;
        });
    }

    void ReadSQLMap(const TXmlNode &element, TSQLMapDefinition &map)
    {
        ReadChildren<MP>(element, map, SQLMapFields, [this, &map](const TXmlNode &child) {
            const QString tag = child.Tag();
            if (tag == QLatin1String("RowIdSpec")) {
                TSQLMapRowIdSpecDefinition &spec = *map.RowIdSpecs.Add();
                spec.Name = NameOf(child);
                // Returning true accepts these three tags without storing them, so they cause no
                // message. Any other tag outside the table is still reported.
                ReadChildren<MR>(child, spec, RowIdSpecFields, [](const TXmlNode &c) {
                    // Names the writer of another program adds; the map says them already.
                    return c.Tag() == QLatin1String("ClassName") || c.Tag() == QLatin1String("MapName")
                        || c.Tag() == QLatin1String("StorageName");
                });
            } else if (tag == QLatin1String("Data")) {
                TSQLMapDataDefinition &data = *map.Data.Add();
                data.Name = NameOf(child);
                ReadChildren<MD>(child, data, MapDataFields);
            } else if (tag == QLatin1String("Subscript")) {
                TSQLMapSubscriptDefinition &subscript = *map.Subscripts.Add();
                subscript.Name = NameOf(child);
                ReadSubscript(child, subscript);
            } else {
                return false;
            }
            return true;
        });
    }

    void ReadStorage(const TXmlNode &element)
    {
        // The reference has to stay valid while the children are read, because the lambda below
        // adds data nodes, indexes and maps through it. Nothing in between adds another storage to
        // the class.
        TStorageDefinition &storage = *Class.AddStorage(NameOf(element));
        storage.SequenceNumber = Sequence(element);
        ReadChildren<S>(element, storage, StorageFields, [this, &storage](const TXmlNode &child) {
            const QString tag = child.Tag();
            if (tag == QLatin1String("Data")) {
                TStorageDataDefinition &data = *storage.Data.Add();
                data.Name = NameOf(child);
                ReadChildren<SD>(child, data, StorageDataFields, [&data](const TXmlNode &c) {
                    if (c.Tag() == QLatin1String("Subscript")) {
                        // Kept out of StorageDataFields because the writer has to write it even
                        // when empty, which the Text form of a row would not do.
                        data.Subscript = Server(c.TextContent());
                    } else if (c.Tag() == QLatin1String("Value")) {
                        TStorageDataValueDefinition &value = *data.Values.Add();
                        value.Name = NameOf(c);
                        // Only the first child element is looked at, and only if it is a Value
                        // too. Otherwise the named entry is kept without a text being set, and no
                        // message is added.
                        const TXmlNode *first = c.FirstChildElement();
                        if (first && first->Tag() == QLatin1String("Value"))
                            value.Value = Server(first->TextContent());
                    } else {
                        return false;
                    }
                    return true;
                });
            } else if (tag == QLatin1String("Index")) {
                TStorageIndexDefinition &index = *storage.Indices.Add();
                index.Name = NameOf(child);
                ReadChildren<SI>(child, index, StorageIndexFields);
            } else if (tag == QLatin1String("SQLMap")) {
                TSQLMapDefinition &map = *storage.GetSQLDefinition()->Maps.Add();
                map.Name = NameOf(child);
                ReadSQLMap(child, map);
            } else if (tag == QLatin1String("Property")) {
                // Filled as a local record and appended afterwards, since append takes the
                // statistics as they are at that moment.
                TStoragePropertyFields statistics;
                statistics.Name = NameOf(child);
                ReadChildren(child, statistics, StoragePropertyFields);
                storage.Properties.append(statistics);
            } else {
                return IsSequence(child);
            }
            return true;
        });
    }

    // A report's binary resource kept in a comment: its name between the braces of the first
    // line, its hex text from the first backslash up to the next "/".
    void ReadReportResource(const QString &comment)
    {
        // The marker and the name are looked for in the first line alone. A comment without the
        // marker is an ordinary one and is passed over without a message.
        const QString firstLine = comment.section(u'\n', 0, 0);
        if (!firstLine.contains(QLatin1String("Kestrin Report Resource Begin:")))
            return;
        const qsizetype open = firstLine.indexOf(u'{');
        const qsizetype close = firstLine.indexOf(u'}');
        // For a first line ending in "{logo}" this takes the four characters between the braces.
        // Without braces, or with the closing one first, the name is empty and the resource is
        // still added.
        const QString name = open >= 0 && close > open ? firstLine.mid(open + 1, close - open - 1) : QString();
        QString hex;
        const qsizetype backslash = comment.indexOf(u'\\');
        // hex stays empty when the backslash or the slash after it is missing. The item is then
        // added without any hex lines to decode.
        if (backslash >= 0) {
            const qsizetype slash = comment.indexOf(u'/', backslash + 1);
            if (slash >= 0)
                hex = comment.mid(backslash + 1, slash - backslash - 1);
        }
        QBuffer buffer;
        // QBuffer accepts writes only while it is open, so this has to come before
        // HexLinesToStream.
        buffer.open(QIODevice::ReadWrite);
        HexLinesToStream(buffer, XmlTextLines(hex));
        Class.AddStreamItem(Server(name), buffer.data(), 0, 0);
    }

    void ReadClassType(const TXmlNode &child)
    {
        // All four flags are cleared first, so the element sets one at most and replaces what the
        // class had. The text must match exactly, without blanks and in lower case. For any other
        // text the flags stay cleared, ClassType keeps its old value and the element is reported.
        Class.Serial = Class.Persistent = Class.DataType = Class.View = false;
        const QString type = child.TextContent();
        const std::pair<const char *, bool TCacheClassHeader::*> types[] = {
            {"serial", &H::Serial}, {"persistent", &H::Persistent}, {"datatype", &H::DataType}, {"view", &H::View}};
        for (const auto &[name, flag] : types)
            if (type == QLatin1String(name)) {
                Class.*flag = true;
                Class.ClassType = name;
                return;
            }
        Unknown(child);
    }

    void ReadThreeValued(const TXmlNode &child, QByteArray &keyword, bool &flag)
    {
        // The mirror of WriteThreeValued: for the tag Final, "1" gives the keyword "Final" and "0"
        // gives "Not Final". Storing the keyword for "0" as well is what lets the next export
        // repeat it and not fall silent.
        flag = XmlNumber(child.TextContent()) != 0;
        keyword = flag ? Server(child.Tag()) : "Not " + Server(child.Tag());
    }
};

// Comments are read in a pass of their own because ChildElements gives the elements only. In the
// chain below, the test of the header table is also what reads the field, so its branch is empty.
// The tags with code of their own stand before it, the member kinds after it.
void TClassReader::Read(const TXmlNode &element)
{
    // The writer leaves these keywords out when empty: absent, they are empty, as in a class
    // loaded from a server that stores none of them (not the model's defaults for a new class).
    Class.SqlCategory.clear();
    Class.ClientDataType.clear();
    Class.OdbcType.clear();
    // Goes over all nodes of the class element, but not deeper, so a resource comment inside a
    // member is not picked up.
    for (const auto &child : element)
        if (child->Kind() == TXmlNodeKind::Comment)
            ReadReportResource(child->Value());
    for (const TXmlNode *child : element.ChildElements()) {
        const QString tag = child->Tag();
        // Read once for the kinds handled by ReadMember; the other readers fetch the name from the
        // element themselves.
        const QByteArray name = NameOf(*child);
        if (tag == QLatin1String("ClassType")) {
            ReadClassType(*child);
        } else if (tag == QLatin1String("Final")) {
            ReadThreeValued(*child, Class.FinalKeyword, Class.Final);
        } else if (tag == QLatin1String("Abstract")) {
            ReadThreeValued(*child, Class.AbstractKeyword, Class.Abstract);
        } else if (tag == QLatin1String("ProcedureBlock")) {
            ReadThreeValued(*child, Class.ProcedureBlockKeyword, Class.ProcedureBlock);
        } else if (ReadField<H>(*child, Class, HeaderFields)) {
        } else if (tag == QLatin1String("Modified")) {
            // Written by earlier exports: whether the class was modified in the studio that
            // wrote the file says nothing about the class read from it.
        } else if (tag == QLatin1String("Method")) {
            ReadMethod(*child);
        } else if (tag == QLatin1String("Property")) {
            ReadProperty(*child);
        } else if (tag == QLatin1String("Storage")) {
            ReadStorage(*child);
        } else if (tag == QLatin1String("XData")) {
            ReadXData(*child);
        } else if (tag == QLatin1String("UDLText")) {
            ReadUDLText(*child, Class.UDLTexts, Position);
        } else if (tag == QLatin1String("Query")) {
            ReadMember(*child, Class.AddQuery(name), QueryFields);
        } else if (tag == QLatin1String("Parameter")) {
            ReadMember(*child, Class.AddParameter(name), ParameterFields);
        } else if (tag == QLatin1String("Index")) {
            ReadMember(*child, Class.AddIndex(name), IndexFields);
        } else if (tag == QLatin1String("Trigger")) {
            ReadMember(*child, Class.AddTrigger(name), TriggerFields);
        } else if (tag == QLatin1String("ForeignKey")) {
            ReadMember(*child, Class.AddForeignKey(name), ForeignKeyFields);
        } else if (tag == QLatin1String("Projection")) {
            ReadMember(*child, Class.AddProjection(name), ProjectionFields);
        } else {
            // Reached by a tag that is neither a header keyword nor a member kind; its whole
            // subtree is left out with it.
            Unknown(*child);
        }
    }
}

// Every text of the element, for one code-page check before anything is read.
void CollectTexts(const TXmlNode &node, QString &texts)
{
    // Gathers attribute values, texts and comments in one string, going down through the child
    // elements. The pieces run together without separators, which does not matter because the
    // result is only searched for characters, never split again.
    for (const auto &[name, value] : node.Attributes())
        texts += value;
    for (const auto &child : node) {
        if (child->IsElement())
            CollectTexts(*child, texts);
        else
            texts += child->Value();
    }
}

} // namespace

// Returns false with a message when the class could not be read. True does not mean that there are
// no messages, since unknown tags are reported without stopping the import.
bool ImportClassFromXML(const TXmlNode &Element, TCacheClass &Class, QStringList &Messages, TMConnect *Connection)
{
    const QString name = Element.Attribute(QStringLiteral("name"));
    if (name.isEmpty()) {
        Messages << QStringLiteral("A Class element without a name, skipped.");
        return false;
    }
    QString texts;
    CollectTexts(Element, texts);
    // Done for the whole element before the class is touched, so a text that does not fit leaves
    // Class as it was. Checked field by field, the failure would show up in a class already half
    // filled.
    const QString unmappable = UnmappableCharacters(texts);
    if (!unmappable.isEmpty()) {
        Messages << QStringLiteral("Class %1 holds characters the code page %2 cannot hold: %3")
                        .arg(name, QString::fromLatin1(CodePageName()), unmappable);
        return false;
    }
    // An ETolvanException becomes a message and a false result; other exceptions pass through to
    // the caller. Class may be partly filled by then, so the caller should not keep it after
    // false.
    try {
        Class.SetName(Server(name));
        TClassReader(Class, Messages).Read(Element);
        // Has to follow Read, because the methods are known only then. With a null Connection the
        // step is left out and the import still succeeds.
        if (Connection && Class.Methods.FindName("DesignDefinition"))
            TClassStore(*Connection).ExtractDesignDefinition(Class);
    } catch (const ETolvanException &error) {
        Messages << error.message();
        return false;
    }
    return true;
}
