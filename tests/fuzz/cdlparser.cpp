// Fuzz target of the CDL parser: any text either parses or raises a user error; whatever was
// read must also write back.

#include "classmodel/cdlparser.h"
#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"
#include "listcodec/tolvanerror.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    TFixedCDLVersions versions({5, 0}, 5);
    TCDLWriter writer(versions);

    TCDLParser parser(text, 5);
    try {
        parser.Parse();
    } catch (const ETolvanUserError &) {}
    for (const auto &cls : parser.Classes()) {
        TCDLLines lines;
        writer.SaveToCDL(*cls, lines);
    }

    // The member paste reads the same text into an existing class.
    TCacheClass target;
    target.SetName("Fuzz.Target");
    TCDLParser members(text, 5);
    try {
        members.ParseMembers(target);
    } catch (const ETolvanUserError &) {}
    TCDLLines lines;
    writer.SaveToCDL(target, lines);
    return 0;
}
