/*
 * Gives each wrapper a numeric handle, carries its events out to a sink and named calls in, and
 * converts values to and from the list and text forms both directions use. The constructor enters
 * a wrapper in a process-wide table and the destructor takes it out; in between, a handle in a
 * call argument or in an object's Tag leads back to the wrapper. Exceptions in guarded operations
 * end in ReportException, which chooses between the sink and the message box. The handle table,
 * the class factories, the two handlers and the application folder are process-wide state, read
 * and changed without a lock.
 */
#include "formdesign/components/wrappers/mcomponent.h"

#include "connection/connecterror.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <map>

namespace {

struct THandleTable
{
    // The pointers are not owned; an entry is valid only because the wrapper's destructor erases
    // it.
    std::map<int, TMComponent *> Live;
    int Next = 1;
};

THandleTable &Handles()
{
    static THandleTable table;
    return table;
}

TMComponent::TFindComponentEvent &FindEventHandler()
{
    // The studio's data module answers 0 ("unknown") for every event.
    static TMComponent::TFindComponentEvent handler = [](TMComponent *, const QString &) { return 0; };
    return handler;
}

TMComponent::TMessageBox &MessageBoxHandler()
{
    static TMComponent::TMessageBox handler = [](const QString &text) { qWarning().noquote() << text; };
    return handler;
}

std::map<QString, TWrapperClasses::TFactory> &Factories()
{
    static std::map<QString, TWrapperClasses::TFactory> factories;
    return factories;
}

// Strict decimal text: digits only, no sign, no blanks, at most 18 digits.
bool ParseDecimal(const QByteArray &text, qint64 &value)
{
    // Eighteen digits stay below the qint64 limit of about 9.2e18, so the loop needs no overflow
    // check. Leading zeros count towards the 18.
    if (text.isEmpty() || text.size() > 18)
        return false;
    // On failure value may hold a partial number, 12 for "12x", so callers must go by the answer.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

QString ExceptionClassName(const std::exception &e)
{
    // EWrapperError derives from ETolvanException, so the base is tested after it; the other way
    // round its own class name would be lost.
    if (const auto *w = dynamic_cast<const EWrapperError *>(&e))
        return w->ClassName();
    if (dynamic_cast<const EMConnectError *>(&e))
        return QStringLiteral("EMConnectError");
    if (dynamic_cast<const ETolvanUserError *>(&e))
        return QStringLiteral("ETolvanUserError");
    if (dynamic_cast<const ETolvanException *>(&e))
        return QStringLiteral("ETolvanException");
    return QStringLiteral("Exception");
}

int WrapperHandles::Register(TMComponent *wrapper)
{
    auto &t = Handles();
    // Next moves on past each handle given, so a freed number is not handed out again at once:
    // with 1 and 2 given and 1 freed, the next is 3.
    while (t.Live.count(t.Next) || t.Next <= 0) {
        t.Next = t.Next <= 0 ? 1 : t.Next + 1;
    }
    const int handle = t.Next++;
    t.Live[handle] = wrapper;
    return handle;
}

void WrapperHandles::Unregister(int handle)
{
    Handles().Live.erase(handle);
}

TMComponent *WrapperHandles::Find(qint64 handle)
{
    // Checked before the cast to int, which could otherwise turn 4294967297 into 1 and find a
    // wrapper nobody named.
    if (handle <= 0 || handle > std::numeric_limits<int>::max())
        return nullptr;
    const auto &live = Handles().Live;
    const auto it = live.find(int(handle));
    return it == live.end() ? nullptr : it->second;
}

int WrapperHandles::LiveCount()
{
    return int(Handles().Live.size());
}

qint64 DecimalOrZero(const QByteArray &text)
{
    // A leading minus is a number too; anything else that is not all digits is 0.
    const bool negative = text.startsWith('-');
    qint64 value = 0;
    // "-42" is parsed as "42" and negated; "-" and "--5" give 0. A caller can't tell a real 0 from
    // text that is no number.
    if (!ParseDecimal(negative ? text.mid(1) : text, value))
        return 0;
    return negative ? -value : value;
}

TWrapRect RectFromList(const QByteArray &list)
{
    const TCacheList l(list);
    auto item = [&](int i) { return int(DecimalOrZero(l.Item(i))); };
    return {item(1), item(2), item(3), item(4)};
}

QByteArray RectToList(const TWrapRect &rect)
{
    return TCacheList::Build({rect.Left, rect.Top, rect.Right, rect.Bottom});
}

QByteArray PointToList(int x, int y)
{
    return TCacheList::Build({x, y});
}

namespace {
template <std::size_t N> QByteArray NameAt(const char *const (&names)[N], int index)
{
    // N comes from the array itself, so the bound follows the table; a value outside it gives the
    // empty text.
    return index >= 0 && index < int(N) ? QByteArray(names[index]) : QByteArray();
}
} // namespace

QByteArray DragStateName(TDragState state)
{
    // The order must match TDragState, since the enum value is the index: dsDragLeave is 1 and
    // picks the second name.
    static const char *const names[] = {"dsDragEnter", "dsDragLeave", "dsDragMove"};
    return NameAt(names, int(state));
}

QByteArray ProgressStageName(TProgressStage stage)
{
    static const char *const names[] = {"psStarting", "psRunning", "psEnding"};
    return NameAt(names, int(stage));
}

QByteArray MouseButtonName(TMouseButton button)
{
    static const char *const names[] = {"mbLeft", "mbRight", "mbMiddle"};
    return NameAt(names, int(button));
}

QByteArray SetToNameList(unsigned value, std::initializer_list<const char *> names)
{
    QList<TListValue> members;
    int bit = 0;
    for (const char *name : names) {
        if (value & (1u << bit))
            members << TListValue(name);
        // Counts names left out as well, so that each name keeps its own bit: a shift of 5 has
        // bits 0 and 2 set and gives ssShift and ssCtrl.
        ++bit;
    }
    return members.isEmpty() ? QByteArray() : TCacheList::Build(members);
}

QByteArray ShiftStateList(unsigned shift)
{
    return SetToNameList(shift, {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"});
}

TFillStyle FillStyleFromName(const QByteArray &text)
{
    // Any text but the exact "fsBorder", the empty one included, means fsSurface.
    return text == "fsBorder" ? TFillStyle::fsBorder : TFillStyle::fsSurface;
}

QByteArray BoolToText(bool value)
{
    return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

bool TextToBool(const QByteArray &text)
{
    // The comparison is exact: "False" and "0" are false, and any other text is true.
    return text != "False" && text != "0";
}

QByteArray OrefOfComponent(const QObject *component)
{
    if (!component)
        return {};
    bool ok = false;
    // SetWrappedObject stores the handle in this property. An object without it yields an invalid
    // variant, so ok is false.
    const qint64 tag = component->property("Tag").toLongLong(&ok);
    if (!ok)
        return {};
    const TMComponent *wrapper = WrapperHandles::Find(tag);
    return wrapper ? wrapper->Oref() : QByteArray();
}

TMComponent::TMComponent(QObject *owner) : QObject(owner), FHandle(WrapperHandles::Register(this)) {}

TMComponent::~TMComponent()
{
    // OnDestroy runs before the handle is erased, so the sink can still look it up, but the
    // derived parts of the wrapper are already destroyed by then.
    try {
        if (OnDestroy)
            OnDestroy(this);
    } catch (const std::exception &) {
        // A failure while a wrapper goes is dropped: the wrapper goes anyway.
    }
    WrapperHandles::Unregister(FHandle);
}

void TMComponent::AfterConstruction()
{
    // Virtual, hence not called from the constructor, where a derived class's override would not
    // be reached yet.
    HookEvents();
}

void TMComponent::SetOref(const QByteArray &value)
{
    // Only the part before the first '@' is kept: "5@Name" is stored as "5".
    const int at = value.indexOf('@');
    FOref = at < 0 ? value : value.left(at);
}

void TMComponent::Loaded()
{
    if (FWrappedObject)
        QMetaObject::invokeMethod(FWrappedObject.data(), "Loaded");
}

void TMComponent::Assign(QObject *source)
{
    const QString from = source ? QString::fromLatin1(source->metaObject()->className()) : QStringLiteral("nil");
    throw EWrapperError(QStringLiteral("EConvertError"),
                        QStringLiteral("Cannot assign a %1 to a %2").arg(from, QString::fromLatin1(metaObject()->className())));
}

void TMComponent::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    // The base's one name, unguarded: a failure reaches the caller.
    if (methodName == "Assign") {
        // A handle that names no live wrapper makes the call do nothing, without an error.
        if (TMComponent *source = TCallArgs(args).Wrapper(1))
            Assign(source);
    }
}

void TMComponent::ReportException(const QString &methodName, const QString &exceptionClassName,
                                  const QString &message)
{
    // Only -1 rules the sink out; 0 and 1 both send the event if there is a sink. Without one the
    // message box is used whatever the answer.
    const int answer = FindEventHandler()(this, QStringLiteral("OnException"));
    if (answer == -1 || !OnEvent) {
        ShowMessage(QStringLiteral("MethodName: %1 ExceptionMessage: %2").arg(methodName, message));
        return;
    }
    QByteArray args;
    try {
        args = TCacheList::Build({FOref, methodName.toUtf8(), exceptionClassName.toUtf8(), message.toUtf8()});
    } catch (const std::exception &) {
        // A message too long for one list goes cut to what fits.
        args = TCacheList::Build({FOref, methodName.left(256).toUtf8(), exceptionClassName.toUtf8(),
                                  message.left(4096).toUtf8()});
    }
    // args is local here, so what the sink writes into it is dropped.
    OnEvent(FHandle, QStringLiteral("OnException"), args);
}

TMComponent *TMComponent::HandleToObject(const QByteArray &text)
{
    qint64 handle = 0;
    // Stricter than DecimalOrZero: "7" can find a wrapper, while "-7", " 7" and the empty text
    // give nullptr.
    return ParseDecimal(text, handle) ? WrapperHandles::Find(handle) : nullptr;
}

void TMComponent::SetFindComponentEvent(TFindComponentEvent handler)
{
    // An empty handler restores the default, so the stored function can be called without a check.
    FindEventHandler() = handler ? std::move(handler) : [](TMComponent *, const QString &) { return 0; };
}

void TMComponent::SetMessageBox(TMessageBox handler)
{
    MessageBoxHandler() = handler ? std::move(handler) : [](const QString &text) { qWarning().noquote() << text; };
}

void TMComponent::ShowMessage(const QString &text)
{
    MessageBoxHandler()(text);
}

void TMComponent::SetWrappedObject(QObject *object)
{
    // Held through a QPointer, which turns null when the object is deleted elsewhere.
    FWrappedObject = object;
    if (object)
        object->setProperty("Tag", FHandle);
}

QByteArray TMComponent::EventArgs(const QList<TListValue> &values) const
{
    QList<TListValue> all;
    all.reserve(values.size() + 1);
    all << TListValue(FOref);
    all << values;
    return TCacheList::Build(all);
}

bool TMComponent::Forward(const QString &eventName, QByteArray &args)
{
    if (!OnEvent)
        return false;
    // The sink may rewrite args in place, so the caller reads any answer from the same array.
    OnEvent(FHandle, eventName, args);
    return true;
}

void TMComponent::ForwardWithOref(const QString &eventName)
{
    // Tested here too, to avoid building a list nobody receives.
    if (!OnEvent)
        return;
    QByteArray args = EventArgs();
    Forward(eventName, args);
}

void TMComponent::Guarded(const QByteArray &methodName, QByteArray &result, const std::function<void()> &run)
{
    try {
        run();
    } catch (const std::exception &e) {
        // Drops whatever the operation wrote before it failed, so no partial result reaches the
        // driver. An exception thrown by the sink during the report is not caught here.
        result.clear();
        const auto *te = dynamic_cast<const ETolvanException *>(&e);
        ReportException(QString::fromUtf8(methodName), ExceptionClassName(e),
                        te ? te->message() : QString::fromLocal8Bit(e.what()));
    }
}

TCallArgs::TCallArgs(const QByteArray &args)
{
    // A list argument is bounded by what one list may hold.
    if (args.size() <= TCacheList::MaxListLength)
        FList.SetData(args);
}

int TCallArgs::Int(int i) const
{
    const qint64 v = DecimalOrZero(FList.Item(i));
    // A number outside the int range becomes 0 instead of being cut: 2147483648 reads as 0.
    return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? 0 : int(v);
}

void TWrapperClasses::Register(const QString &className, TFactory factory)
{
    // Registering a name again replaces its factory.
    Factories()[className] = std::move(factory);
}

bool TWrapperClasses::IsRegistered(const QString &className)
{
    return Factories().count(className) > 0;
}

QStringList TWrapperClasses::Names()
{
    QStringList names;
    for (const auto &entry : Factories())
        names << entry.first;
    return names;
}

TMComponent *TWrapperClasses::Create(const QString &className, QObject *owner)
{
    const auto it = Factories().find(className);
    if (it == Factories().end() || !it->second)
        return nullptr;
    TMComponent *wrapper = it->second(owner);
    // Runs once the factory has returned a complete object, so the derived class's HookEvents is
    // the one called.
    if (wrapper)
        wrapper->AfterConstruction();
    return wrapper;
}

namespace {
QString &AppFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void SetApplicationFolder(const QString &folder)
{
    AppFolder() = folder;
}

QString ApplicationFolder()
{
    return AppFolder();
}

QString ConfinedFileName(const QByteArray &name)
{
    const QString text = QString::fromLocal8Bit(name);
    const auto refuse = [&] {
        return EWrapperError(QStringLiteral("EInOutError"),
                             QStringLiteral("File name outside the application folder: %1").arg(text));
    };
    // Links are resolved in the root as well, so that the comparison below sets two real paths
    // side by side. A folder that doesn't exist gives an empty text and is refused.
    const QString root = QFileInfo(AppFolder()).canonicalFilePath();
    if (AppFolder().isEmpty() || root.isEmpty() || text.isEmpty() || text.contains(QChar(0)))
        throw refuse();
    // Relative names only, with no step up and no drive or root of another system's form.
    if (QDir::isAbsolutePath(text) || text.startsWith('\\') || (text.size() > 1 && text[1] == ':'))
        throw refuse();
    // Empty parts vanish, so "a\b//c.txt" becomes a/b/c.txt. Only a whole part ".." is refused; a
    // name such as "a..b" passes.
    const QStringList parts = QString(text).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        throw refuse();
    const QString path = root + '/' + parts.join('/');
    // Links: what the path, or the folder it would be made in, really is must stay inside.
    const QFileInfo info(path);
    // A new file has no real path yet, so its folder is resolved instead; that folder must exist,
    // or the result is empty and the name refused.
    const QString real = info.exists() || info.isSymLink() ? info.canonicalFilePath()
                                                           : QFileInfo(info.absolutePath()).canonicalFilePath();
    // The slash matters: with root /data/app, a plain prefix test would also accept /data/app2.
    if (real.isEmpty() || !(real == root || real.startsWith(root + '/')))
        throw refuse();
    if (info.isSymLink() && !info.exists())
        throw refuse(); // a dangling link would be written through
    return path;
}
