// Calls by name with names and Args from the input on a wrapper of every registered class, the
// widget and menu wrappers among them, drawing offscreen. Events are answered with Args from the
// input too, so that the wrappers read back what a sink of any kind may give them.
#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/widgets/registration.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool setUp = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform's notes on what it cannot do (raise, grab the keyboard) say nothing here.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        static int argc = 1;
        static char name[] = "fuzz_widgetwrappercalls";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // The font dialog's "Execute" runs a modal loop: the dialog is cancelled as soon as it shows.
        auto *closer = new QTimer;
        QObject::connect(closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer->start(0);
        RegisterWidgetWrapperClasses();
        TMComponent::SetMessageBox([](const QString &) {});
        return true;
    }();
    (void)setUp;
    if (size < 1)
        return 0;
    // Byte 0 picks the class; then the name, the Args and the answer to events, NUL between them.
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)).split('\0');
    const QByteArray name = parts.value(0);
    QByteArray args = parts.value(1);
    const bool answers = parts.size() > 2;
    const QByteArray answer = parts.mid(2).join('\0');

    const QStringList classes = TWrapperClasses::Names();
    std::vector<std::unique_ptr<TMComponent>> wrappers;
    for (const QString &c : classes)
        wrappers.emplace_back(TWrapperClasses::Create(c));
    for (auto &w : wrappers) {
        w->SetOref("1@Fuzz");
        w->OnEvent = [answers, &answer](int, const QString &, QByteArray &a) {
            if (answers)
                a = answer;
        };
    }
    TMComponent *target = wrappers[data[0] % wrappers.size()].get();
    QByteArray result;
    try {
        target->CallMethod(name, args, result);
    } catch (const std::exception &) {
        // The base's "Assign" may raise to its caller.
    }
    // Events queued by the call (repaints, posted input) reach the widgets before they go.
    QCoreApplication::processEvents();
    return 0;
}
