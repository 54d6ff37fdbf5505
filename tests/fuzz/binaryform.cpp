// Fuzz target of the binary form reader: any bytes are read or refused with "Invalid stream
// format", never read past their end. What it reads writes as form text that reads back, and
// as a binary form that reads back equal.

#include "platform/forms/binaryform.h"
#include "platform/forms/formtext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TFormObject form;
    try {
        // A leading 0xFF is a form file with its resource header.
        form = TBinaryForm::HasResourceHeader(bytes) ? TBinaryForm::ReadResource(bytes) : TBinaryForm::Read(bytes);
    } catch (const EFormError &) {
        return 0;
    }
    try {
        TFormText::Read(TFormText::Write(form));
        if (!(TBinaryForm::Read(TBinaryForm::Write(form)) == form))
            std::abort();
    } catch (const EFormError &) {
        std::abort();
    }
    return 0;
}
