// The studio's support class %Library.TLProject and the time stamps of %RoutineMgr.

#include "devserver/library/formdesignerconverter.h"
#include "devserver/lang/datetime.h"
#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/classnames.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/library.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

namespace devserver::library {

using namespace dictionary;

namespace {

// Base classes of designed forms: a class that holds a Windows form extends the first, one
// that holds a web form the second.
constexpr const char *FormBase = "%Library.TMFormClass";
constexpr const char *WebFormBase = "%Library.TMWebFormClass";

bool classInherits(CallContext &ctx, const QByteArray &className, const QByteArray &ancestor)
{
    return namedClassInherits(*ctx.interpreter.environment().store, ctx.interpreter.nameSpace(), className, ancestor);
}

// "2024-03-05 14:07:09" from a $HOROLOG value, as the studio compares time stamps.
QByteArray stampText(const QByteArray &horolog)
{
    const QList<QByteArray> parts = horolog.split(',');
    if (parts.size() < 2 || parts[0].isEmpty())
        return {};
    const auto date = datetime::formatDate(parts[0].toLongLong(), 3);
    const auto time = datetime::formatTime(double(qint64(parts[1].toDouble())), 1, 0);
    return date && time ? *date + ' ' + *time : QByteArray();
}

// The time stamp of a class ("User.Person.cls") or a routine ("Name.mac", "Name.inc" ...).
QByteArray timeStamp(CallContext &ctx, const QByteArray &item)
{
    Store &store = *ctx.interpreter.environment().store;
    const QByteArray ns = ctx.interpreter.nameSpace();
    const qsizetype dot = item.lastIndexOf('.');
    if (dot <= 0)
        return {};
    const QByteArray name = item.left(dot);
    const QByteArray ext = item.mid(dot + 1).toLower();
    if (ext == "cls")
        return isValidClassName(name) ? stampText(classKeyword(store, ns, name, node::TimeChanged)) : QByteArray();
    // A routine or include file: the last save of its own source.
    if (const QByteArray global = routineSourceGlobal(ext.toUpper()); !global.isEmpty()) {
        const QByteArray routineNs = Store::globalNamespace(name.startsWith('%') ? QByteArray("%SYS") : ns, global);
        return stampText(store.get(routineNs, global, collation::encode({name, "0"})).value_or(QByteArray()));
    }
    // A CSP page: its file's time.
    if (ext == "csp" || ext == "csr")
        return stampText(pageStamp(ctx.interpreter, item));
    return {};
}

// The relationships of a class whose property carries a UDL text of the given name: one
// "Property:Type:Cardinality:Inverse" element each.
QByteArray relationshipInfo(CallContext &ctx, const QByteArray &className, const QByteArray &textName)
{
    Context dc = contextFor(ctx.interpreter);
    const QByteArray cls = fullClassName(className);
    DictObjectP def = isValidClassName(cls) ? DictObject::open(dc, KindId::Class, cls, 0) : nullptr;
    QByteArray list;
    if (!def)
        return list;
    for (const DictObjectP &p : def->members("Properties")) {
        if (p->keyword("Relationship") != "1" || !p->member("UDLTexts", textName))
            continue;
        list += serverlist::element(p->name() + ':' + p->keyword("Type") + ':' + p->keyword("Cardinality") + ':'
                                    + p->keyword("Inverse"));
    }
    return list;
}

// A value read as a bit string: the bits of its bytes in order, the lowest bit of each byte first.
// The answer is $LB(bit count, count of set bits, one "0" or "1" per bit).
QByteArray globalNodeAsBitString(const QByteArray &value)
{
    QByteArray bits;
    bits.reserve(value.size() * 8);
    int set = 0;
    for (char c : value)
        for (int b = 0; b < 8; ++b) {
            const bool on = (uchar(c) >> b) & 1;
            set += on;
            bits += on ? '1' : '0';
        }
    return serverlist::element(QByteArray::number(bits.size())) + serverlist::element(QByteArray::number(set))
        + serverlist::element(bits);
}

} // namespace

void registerProjectClasses(ClassRegistry &registry)
{
    {
        ClassDef c;
        c.name = "%Library.TLProject";
        c.classMethods.insert("IsTolvanForm", [](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(classInherits(ctx, a.text(0), FormBase));
        });
        c.classMethods.insert("IsWebForm", [](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(classInherits(ctx, a.text(0), WebFormBase));
        });
        c.classMethods.insert("IsParentClass", [](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(classInherits(ctx, a.text(0), a.text(1)));
        });
        c.classMethods.insert("GetRelationshipInfo", [](CallContext &ctx, MethodArgs &a) {
            return Value(relationshipInfo(ctx, a.text(0), a.text(1)));
        });
        c.classMethods.insert("TS", [](CallContext &ctx, MethodArgs &a) { return Value(timeStamp(ctx, a.text(0))); });
        c.classMethods.insert("GetWebFormDesignerFromDFM", getWebFormDesignerFromDFM);
        c.classMethods.insert("GetGlobalNodeAsBitString",
                              [](CallContext &, MethodArgs &a) { return Value(globalNodeAsBitString(a.text(0))); });
        registry.add(std::move(c));
    }
    {
        ClassDef c;
        c.name = "%Library.RoutineMgr";
        c.classMethods.insert("TS", [](CallContext &ctx, MethodArgs &a) { return Value(timeStamp(ctx, a.text(0))); });
        registry.add(std::move(c));
    }
}

} // namespace devserver::library
