// Fuzz target of the form code generator: any form text is generated or refused with a user error
// (EFormError, or the error of a picture class that cannot read a picture's data),
// and every code line it writes keeps its string literals closed and stays one line, so no value
// of the text can reach the server as code of its own.

#include "classmodel/cacheclass.h"
#include "formdesign/generator/dfmanalyzer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    TCacheClass cls;
    cls.SetName("Fuzz.Form");
    cls.CacheVersion = 5;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    try {
        TDFMAnalyzer(text, true, size % 2 == 0).Generate(cls);
    } catch (const ETolvanUserError &) {
        return 0;
    }
    for (const TCacheMethod &method : cls.Methods)
        for (const QByteArray &line : method.Code) {
            if (line.contains('\r') || line.contains('\n'))
                std::abort();
            // Comment lines carry the form's own Visible value as it was written.
            if (!line.startsWith(" ;") && line.count('"') % 2 != 0)
                std::abort();
        }
    return 0;
}
