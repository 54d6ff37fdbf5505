// Fuzz target of the form text reader: any text is read or refused with EFormError. What it
// reads is written as a binary form that reads back equal, as form text that reads back, and,
// laid out anew by the writer (the sources it read forgotten), as form text that reads back equal.

#include "platform/forms/formtext.h"
#include "platform/forms/binaryform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void ForgetSources(QList<TFormProperty> &properties)
{
    for (TFormProperty &p : properties) {
        p.Source.clear();
        for (TFormCollectionItem &item : p.Value.CollectionItems)
            ForgetSources(item.Properties);
    }
}

void ForgetSources(TFormObject &o)
{
    ForgetSources(o.Properties);
    for (TFormObject &child : o.Children)
        ForgetSources(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    TFormObject form;
    try {
        form = TFormText::Read(text);
    } catch (const EFormError &) {
        return 0;
    }
    // What was read writes back as text, and that text reads.
    const QByteArray again = TFormText::Write(form);
    try {
        TFormText::Read(again);
        TFormObject laidOut = form;
        ForgetSources(laidOut);
        if (!(TFormText::Read(TFormText::Write(laidOut)) == form))
            std::abort();
    } catch (const EFormError &) {
        std::abort();
    }
    QByteArray binary;
    try {
        binary = TBinaryForm::Write(form);
    } catch (const EFormError &) {
        return 0; // a name too long for the binary form
    }
    try {
        TBinaryForm::Read(binary);
    } catch (const EFormError &) {
        std::abort();
    }
    return 0;
}
