/*
 * Turns a class query on the server into an open list query. RunClassQuery makes a scratch
 * TMObject for the class, which reads the query's description, and for the extent query a class
 * parameter, from the server's dictionary. Those column lists become string fields, and the
 * arguments become the text of a server call that the list query then opens. Dictionary reads
 * share one server local, so each object's properties must be fetched before the next object is
 * opened. Both the connection and the list query must be set on the holder before a run.
 */
#include "connection/mobjectholder.h"

#include "connection/classnames.h"
#include "connection/mcachedataset.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

namespace {

// The server local that holds the dictionary object being read.
const QByteArray TempObject = "MOREFTEMP";
// The query whose columns come from the class parameter EXTENTQUERYSPEC.
const QByteArray ExtentQuery = "Extent";

// Blanks around the number are accepted (" 1 " gives 1), but empty or non-numeric text raises, so
// an unexpected answer for a flag is not taken for 0.
qint32 strictInteger(const QByteArray &text)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    if (!ok)
        throw ETolvanUserError(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
    return v;
}

// Opens a dictionary object into the scratch local; false when the server has no such object
// (an empty reference, or the open itself failed). A probe: the open's error answer says there
// is none, and the scratch local still holds an earlier object then.
bool openTemp(TMConnect &c, const QByteArray &className, const QByteArray &id)
{
    if (!c.ProbeExecute("s " + TempObject + "=##class(" + className + ").%OpenId(" + ObjectScriptString(id) + ')'))
        return false;
    // An open can succeed and still yield an empty reference, so the local is read back. This is a
    // checked request: an error answer or silence raises here.
    return !c.GetValue(TempObject).isEmpty();
}

} // namespace

// ---- TMObject ------------------------------------------------------------------------------

TMObject::TMObject(TMObjectHolder &holder) : FHolder(holder) {}

// The early return keeps what was read when the name is the same. Otherwise both caches go, and
// pointers handed out by GetQuery and GetParameter become invalid.
void TMObject::SetClassName(const QByteArray &name)
{
    if (name == FClassName)
        return;
    FQueries.clear();
    FParameters.clear();
    FLoaded = false;
    FClassName = name;
}

// Answers from the cache first, then from the server. A miss is not remembered, so the next call
// asks again. The holder must have a connection here; RunClassQuery checks that before it calls.
const TMQueryInfo *TMObject::GetQuery(const QByteArray &queryName)
{
    for (const TMQueryInfo &q : FQueries)
        if (q.Name == queryName)
            return &q;
    TMConnect &c = *FHolder.CacheConnect();
    const int version = c.GetServerVersion();
    const QByteArray id = JoinNames({FullClassName(FClassName, version), queryName}, 3);
    if (!openTemp(c, "%CompiledQuery", id))
        return nullptr;
    TMQueryInfo q;
    q.Name = c.GetValue(TempObject + ".Name");
    q.ClassName = c.GetValue(TempObject + ".ClassName");
    q.RowSpec = c.GetValue(TempObject + ".RowSpec");
    q.ContainId = strictInteger(c.GetValue(TempObject + ".ContainId")) != 0;
    FQueries.append(q);
    FLoaded = true;
    // Points into the list, so it holds only until the next append or a change of class name;
    // RunClassQuery takes a copy.
    return &FQueries.last();
}

const TMParameterInfo *TMObject::GetParameter(const QByteArray &name)
{
    for (const TMParameterInfo &p : FParameters)
        if (p.Name == name)
            return &p;
    TMConnect &c = *FHolder.CacheConnect();
    // The key is the class name, a dot and the parameter name, as in
    // "Sample.Person.EXTENTQUERYSPEC". Unlike in GetQuery, the class name does not pass through
    // FullClassName.
    if (!openTemp(c, "%ParameterDefinition", FClassName + '.' + name))
        return nullptr;
    TMParameterInfo p;
    p.Name = c.GetValue(TempObject + ".Name");
    p.ClassName = c.GetValue(TempObject + ".ClassName");
    p.Default = c.GetValue(TempObject + ".Default");
    FParameters.append(p);
    FLoaded = true;
    return &FParameters.last();
}

// ---- TMObjectHolder -------------------------------------------------------------------------

TMObjectHolder::TMObjectHolder(QObject *parent) : QObject(parent) {}

TMObjectHolder::~TMObjectHolder()
{
    FConnect = nullptr;
    FListQuery = nullptr;
    FObjects.clear();
}

// Every argument keeps its position: an invalid variant adds nothing between its commas, so 1, an
// invalid variant and true give "1,,1".
QByteArray TMObjectHolder::ArgsToText(const QVariantList &args)
{
    QByteArray text;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ',';
        const QVariant &a = args[i];
        switch (a.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            text += QByteArray::number(a.toLongLong());
            break;
        case QMetaType::Bool:
            text += a.toBool() ? '1' : '0';
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Server numbers use '.' whatever the locale.
            text += QByteArray::number(a.toDouble(), 'g', 15);
            break;
        case QMetaType::QByteArray:
            text += ObjectScriptString(a.toByteArray());
            break;
        case QMetaType::QString:
        case QMetaType::QChar:
            // Unicode text is converted to bytes first, whereas a QByteArray above is quoted as it
            // stands.
            text += ObjectScriptString(FromUnicode(a.toString()));
            break;
        case QMetaType::QObjectStar:
            if (const QObject *o = a.value<QObject *>())
                text += ObjectScriptString(o->metaObject()->className());
            break;
        default:
            if (a.isValid() && a.canConvert<QString>())
                text += ObjectScriptString(FromUnicode(a.toString()));
            break;
        }
    }
    return text;
}

// An example: the text a,,"b ""c""", gives four items: a, an empty one, b "c" and a last empty
// one. Empty or all-blank text gives no items.
QList<QByteArray> TMObjectHolder::CommaTextItems(const QByteArray &text)
{
    QList<QByteArray> items;
    qsizetype i = 0;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
    // as blanks.
    const auto isSeparator = [](char c) { return uchar(c) <= ' ' || c == ','; };
    while (i < text.size()) {
        while (i < text.size() && uchar(text[i]) <= ' ')
            ++i;
        if (i >= text.size())
            break;
        QByteArray item;
        if (text[i] == '"') {
            ++i;
            // A missing closing quote is tolerated: the item then runs to the end of the text.
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything after the closing quote up to the next separator belongs to the item.
            while (i < text.size() && !isSeparator(text[i]))
                item += text[i++];
        } else {
            while (i < text.size() && !isSeparator(text[i]))
                item += text[i++];
        }
        items.append(item);
        while (i < text.size() && uchar(text[i]) <= ' ')
            ++i;
        // The comma is optional, since blanks alone also separate items. An empty unquoted item
        // arises only when the scan stands on a comma, which is consumed here, so each round moves
        // forward.
        if (i < text.size() && text[i] == ',') {
            ++i;
            // A comma at the very end still separates an empty last item.
            if (i >= text.size())
                items.append(QByteArray());
        }
    }
    return items;
}

void TMObjectHolder::RunClassQuery(const QByteArray &className, const QByteArray &queryName, const QVariantList &args)
{
    if (!FConnect || !FListQuery)
        throw EMListQueryError(QStringLiteral("CacheConnect property is absent"));
    FObjects.push_back(std::make_unique<TMObject>(*this));
    TMObject &item = *FObjects.back();
    item.SetClassName(className);

    const TMQueryInfo *query = item.GetQuery(queryName);
    // The lookup comes before the list query is touched, so an unknown query cannot disturb rows
    // that are already open.
    if (!query)
        throw ETolvanUserError(QStringLiteral("Can't find compiled query '%1'").arg(QString::fromLatin1(queryName)));
    const TMQueryInfo found = *query;

    TMListQuery &list = *FListQuery;
    if (list.Active())
        list.Close();
    list.FieldDefs().clear();

    QList<QByteArray> columns;
    // The extent query takes its columns from the class parameter instead of its row
    // specification. Without that parameter the list starts empty, and ID, when the query contains
    // it, is put in front as field 1.
    if (queryName != ExtentQuery) {
        columns = CommaTextItems(found.RowSpec);
    } else {
        if (const TMParameterInfo *spec = item.GetParameter("EXTENTQUERYSPEC"))
            columns = CommaTextItems(spec->Default);
        if (found.ContainId)
            columns.prepend("ID");
    }
    int fieldNo = 0;
    for (const QByteArray &column : columns) {
        TFieldDef def;
        // Only the part before the colon is kept: "Name:%String,Age:%Integer" gives Name as field
        // 1 and Age as field 2, both strings whatever type was declared.
        const qsizetype colon = column.indexOf(':');
        def.Name = colon < 0 ? column : column.left(colon);
        def.FieldNo = ++fieldNo;
        def.DataType = TFieldType::ftString;
        list.FieldDefs().append(def);
    }

    const QByteArray cls = FullClassName(item.ClassName(), FConnect->GetServerVersion());
    const QByteArray argsText = ArgsToText(args);
    QByteArray select = " q $$RunQuery^%ZKVLOS(" + ObjectScriptString(cls) + ',' + ObjectScriptString(found.Name);
    // The comma is added only with arguments. Class Sample.Person, query ByName and argument 5 end
    // the call with "Sample.Person","ByName",5).
    if (!argsText.isEmpty())
        select += ',' + argsText;
    select += ')';
    list.CacheQueries().SelectQuery = select;
    // The fields and the select text must both be in place by now, as they describe the rows about
    // to be opened.
    list.Open();
    list.First();

    // Destroys the scratch object, so item and query must not be used after this.
    FObjects.pop_back();
}
