// Fuzz target of the kpf reader: any file is read whole or refused with ETolvanUserError, and the
// records read never hold more bytes than the file.

#include "listcodec/tolvanerror.h"
#include "projects/kpffile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        qsizetype held = 0;
        for (const TFileItem &item : ReadKpfFile(file))
            held += item.Name.size() + item.Extra.size() + item.Data.size() + 13;
        if (held + 4 != file.size())
            abort();
    } catch (const ETolvanUserError &) {
    }
    return 0;
}
