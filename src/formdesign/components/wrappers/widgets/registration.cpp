/*
 * Adds the wrapper classes of menus, the date edit and the GL widgets to those of
 * RegisterWrapperClasses(), so that they can be created by class name.
 */
#include "formdesign/components/wrappers/widgets/registration.h"

#include "formdesign/components/wrappers/widgets/dateedit.h"
#include "formdesign/components/wrappers/widgets/glwrappers.h"
#include "formdesign/components/wrappers/widgets/menuwrappers.h"

namespace {
template <class W> void RegisterClass(const char *name)
{
    // W must be constructible from a QObject owner alone.
    TWrapperClasses::Register(QString::fromLatin1(name), [](QObject *owner) -> TMComponent * { return new W(owner); });
}
} // namespace

void RegisterWidgetWrapperClasses()
{
    RegisterWrapperClasses();
    // A static local is initialised once, so later calls skip these registrations.
    static const bool done = [] {
        RegisterClass<TMMenuItem>("TMMenuItem");
        RegisterClass<TMPopupMenu>("TMPopupMenu");
        RegisterClass<TMMainMenu>("TMMainMenu");
        RegisterClass<TMDateEdit>("TMDateEdit");
        RegisterClass<TMGLPanel>("TMGLPanel");
        RegisterClass<TMGL>("TMGL");
        // The palette classes on top of them, for stored forms; they are not on the palette.
        RegisterClass<CGLPanel>("CGLPanel");
        RegisterClass<CGL>("CGL");
        return true;
    }();
    (void)done;
}
