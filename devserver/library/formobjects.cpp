// The class methods that generated form code and the form player call on the base of the
// control classes: %Library.TMPersistent.GetObjOref gives the object of a reference text.
#include "devserver/library/library.h"

#include "devserver/lang/interpreter.h"
#include "devserver/objects/object.h"

namespace devserver::library {

void registerFormObjects(ClassRegistry &registry)
{
    ClassDef c;
    c.name = "%Library.TMPersistent";
    // GetObjOref("<n>@<class>"): the live object numbered n, as $zobjref gives it.
    c.classMethods.insert("GetObjOref", [](CallContext &ctx, MethodArgs &a) {
        const QByteArray reference = a.text(0);
        const qsizetype at = reference.indexOf('@');
        bool ok = false;
        const int oref = (at < 0 ? reference : reference.left(at)).toInt(&ok);
        std::shared_ptr<Object> object = ok && oref > 0 ? ctx.interpreter.objectByOref(oref) : nullptr;
        if (!object)
            ctx.interpreter.raise("<INVALID OREF>");
        return Value::fromObject(object);
    });
    registry.add(std::move(c));
}

} // namespace devserver::library
