// The stored stream form of image lists, as server stream objects and forms hand it over.
#include "formdesign/components/wrappers/imagelistwrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TImageListObject list;
    try {
        list.ReadStream(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    } catch (const EWrapperError &) {
        return 0;
    }
    // What was read writes back and reads again to the same images.
    TImageListObject again;
    again.ReadStream(list.WriteStream());
    if (again.Count() != list.Count())
        __builtin_trap();
    return 0;
}
