// Calls by name with names and Args from the input, on a wrapper of every registered class
// and on the font wrapper; handles in the Args may name the other wrappers.
#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertywrappers.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool setUp = [] {
        RegisterWrapperClasses();
        TMComponent::SetMessageBox([](const QString &) {});
        return true;
    }();
    (void)setUp;
    if (size < 1)
        return 0;
    // Byte 0 picks the class, the name runs to the first NUL, the rest is Args.
    const QStringList classes = TWrapperClasses::Names();
    const QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int nul = input.indexOf('\0');
    const QByteArray name = nul < 0 ? input : input.left(nul);
    QByteArray args = nul < 0 ? QByteArray() : input.mid(nul + 1);

    std::vector<std::unique_ptr<TMComponent>> wrappers;
    for (const QString &c : classes)
        wrappers.emplace_back(TWrapperClasses::Create(c));
    wrappers.emplace_back(new TMFont);
    int sends = 0;
    for (auto &w : wrappers) {
        w->SetOref("1@Fuzz");
        w->OnEvent = [&sends](int, const QString &, QByteArray &a) {
            ++sends;
            a = a.left(64);
        };
    }
    TMComponent *target = wrappers[data[0] % wrappers.size()].get();
    QByteArray result;
    try {
        target->CallMethod(name, args, result);
    } catch (const std::exception &) {
        // The base's "Assign" may raise to its caller.
    }
    return 0;
}
