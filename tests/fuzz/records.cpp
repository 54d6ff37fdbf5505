// Fuzz target of the records a class load reads back from the server: any answer is read in
// order or refused with ECacheObjectError, never read past its end.

#include "classmodel/classrequests.h"
#include "connection/cacheobjecterror.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the records are taken, two bits a read.
    const uint8_t plan = data[0];
    TRecords in(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    try {
        for (int step = 0; !in.AtEnd(); step = (step + 1) % 4) {
            switch ((plan >> (2 * step)) & 3) {
            case 0:
                in.Text();
                break;
            case 1: {
                const TCacheList list = in.List();
                for (int i = 1; i <= list.Count(); ++i)
                    list.Item(i);
                break;
            }
            case 2:
                in.Stream();
                break;
            default:
                in.ParameterLines();
                break;
            }
        }
    } catch (const ECacheObjectError &) {}
    return 0;
}
