/*
 * Ties class names to factories, so that a wrapper can be made from its name at run time.
 * RegisterWrapperClasses has to run before these names are looked up.
 */
#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/canvaswrapper.h"
#include "formdesign/components/wrappers/imagelistwrapper.h"
#include "formdesign/components/wrappers/picturewrappers.h"
#include "formdesign/components/wrappers/propertywrappers.h"
#include "formdesign/components/wrappers/stringlistwrappers.h"

namespace {
// W needs a constructor that takes the owner; the lambda captures nothing, so it is one fixed
// factory per class.
template <class W> void RegisterClass(const char *name)
{
    TWrapperClasses::Register(QString::fromLatin1(name), [](QObject *owner) -> TMComponent * { return new W(owner); });
}
} // namespace

void RegisterWrapperClasses()
{
    // A static's initialiser runs once, even with several threads calling, so repeated calls
    // register nothing twice.
    static const bool done = [] {
        RegisterClass<TMBrush>("TMBrush");
        RegisterClass<TMPen>("TMPen");
        RegisterClass<TMSizeConstraints>("TMSizeConstraints");
        RegisterClass<TMCanvas>("TMCanvas");
        RegisterClass<TMStringList>("TMStringList");
        RegisterClass<TMGraphic>("TMGraphic");
        RegisterClass<TMBitmap>("TMBitmap");
        RegisterClass<TMIcon>("TMIcon");
        RegisterClass<TMImageList>("TMImageList");
        return true;
    }();
    (void)done;
}
