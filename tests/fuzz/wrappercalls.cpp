// Calls by name with names and Args from the input, on a wrapper of every registered class
// and on the font wrapper; handles in the Args may name the other wrappers.
#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertywrappers.h"

#include "formdesign/components/wrappers/canvaswrapper.h"

#include <QGuiApplication>

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool setUp = [] {
        // Text measuring and drawing need a GUI application; it draws offscreen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_wrappercalls";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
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
    // Canvases draw on a small image of their own.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    int sends = 0;
    for (auto &w : wrappers) {
        w->SetOref("1@Fuzz");
        if (auto *canvas = qobject_cast<TMCanvas *>(w.get()))
            canvas->Canvas()->SetImage(&image);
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
