#include "formdesign/components/wrappers/propertywrappers.h"

// An object a wrapper owns is its child, so that it goes after the wrapper's OnDestroy; one it
// has taken over belongs to someone else and is never freed here.
namespace {
// Assigns a property object from a wrapper of the same class or from an object of its kind;
// any other source changes nothing.
template <class W, class T, class Get> void AssignFrom(T *target, QObject *source, Get get)
{
    if (!target || !source)
        return;
    const T *from = nullptr;
    if (auto *w = qobject_cast<W *>(source))
        from = (w->*get)();
    else
        from = qobject_cast<T *>(source);
    if (from)
        target->Assign(*from);
}
} // namespace

TMFont::TMFont(QObject *owner) : TMComponent(owner), FFont(new TFontObject(this))
{
    // Only the font of its own forwards its changes; a font taken over keeps its owner's handler.
    connect(FFont.data(), &TFontObject::Changed, this, [this] {
        QByteArray args;
        Forward(QStringLiteral("OnChange"), args);
    });
}


void TMFont::Assign(QObject *source)
{
    AssignFrom<TMFont>(FFont.data(), source, &TMFont::Font);
}

TMBrush::TMBrush(QObject *owner) : TMComponent(owner), FBrush(new TBrushObject(this)) {}


void TMBrush::HookEvents()
{
    if (FBrush) {
        connect(FBrush.data(), &TBrushObject::Changed, this, [this] { ForwardWithOref(QStringLiteral("OnChange")); });
    }
    TMComponent::HookEvents();
}

void TMBrush::Assign(QObject *source)
{
    AssignFrom<TMBrush>(FBrush.data(), source, &TMBrush::Brush);
}

TMPen::TMPen(QObject *owner) : TMComponent(owner), FPen(new TPenObject(this)) {}


void TMPen::HookEvents()
{
    if (FPen) {
        connect(FPen.data(), &TPenObject::Changed, this, [this] { ForwardWithOref(QStringLiteral("OnChange")); });
    }
    TMComponent::HookEvents();
}

void TMPen::Assign(QObject *source)
{
    AssignFrom<TMPen>(FPen.data(), source, &TMPen::Pen);
}

void TMPen::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMPen>(this, {{"Assign", &TMPen::CallAssign}}, methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

void TMPen::CallAssign(QByteArray &args, QByteArray &)
{
    if (TMComponent *source = TCallArgs(args).Wrapper(1))
        Assign(source);
}

TMSizeConstraints::TMSizeConstraints(QObject *owner)
    : TMComponent(owner), FConstraints(new TSizeConstraintsObject(this))
{
    Hook();
}


void TMSizeConstraints::Hook()
{
    disconnect(FHook);
    if (FConstraints) {
        FHook = connect(FConstraints.data(), &TSizeConstraintsObject::Changed, this, [this] { ForwardWithOref(QStringLiteral("OnChange")); });
    }
}

void TMSizeConstraints::AttachConstraints(TSizeConstraintsObject *constraints)
{
    AttachRule(FConstraints, FAttached, constraints);
    Hook();
}

void TMSizeConstraints::Assign(QObject *source)
{
    if (!source || !FConstraints)
        return TMComponent::Assign(source);
    const TSizeConstraintsObject *from = nullptr;
    if (auto *w = qobject_cast<TMSizeConstraints *>(source))
        from = w->Constraints();
    else
        from = qobject_cast<TSizeConstraintsObject *>(source);
    if (!from)
        return TMComponent::Assign(source);
    FConstraints->Assign(*from);
}
