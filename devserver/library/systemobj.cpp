// $System.OBJ: the object utilities the studio's Tools menu calls. This server has no Java, so
// the Java export answers an error status and says why on the terminal.
#include "devserver/library/library.h"
#include "devserver/library/xmlloader.h"

#include "devserver/lang/interpreter.h"
#include "devserver/objects/object.h"

namespace devserver::library {

void registerSystemObj(ClassRegistry &registry)
{
    ClassDef c;
    c.name = "%SYSTEM.OBJ";
    c.classMethods.insert("ExportJava", [](CallContext &ctx, MethodArgs &a) {
        const QByteArray error = "Java projections cannot be exported: this server has no Java (class '" + a.text(0)
            + "', folder '" + a.text(1) + "')";
        ctx.interpreter.write("\r\nERROR: " + error);
        return Value(status::error(5001, error));
    });
    // Load(file, flags): an XML export document (xmlloader.h); its report goes to the terminal.
    c.classMethods.insert("Load", [](CallContext &ctx, MethodArgs &a) {
        const int errors = loadXmlFile(ctx.interpreter, a.text(0), a.has(1) ? a.text(1) : QByteArray());
        return Value(errors == 0 ? status::ok()
                                 : status::error(5001, "Load finished with " + QByteArray::number(errors) + " error(s)"));
    });
    registry.add(std::move(c));
}

} // namespace devserver::library
