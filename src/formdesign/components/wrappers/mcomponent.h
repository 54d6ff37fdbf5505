#pragma once

// The wrapper layer of designed forms: a wrapper stands for one object of a running form (a
// control, a font, a canvas...), forwards that object's events to one event sink as an event name
// and a $LISTBUILD argument list, and runs operations a driver asks for by name. Nothing in the
// studio drives it; the form player does, and tests do through their driver.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>

#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"

class TMConnect;
class TMComponent;

// An error a wrapper operation raises, with the class name a driver is told in "OnException".
class EWrapperError : public ETolvanException
{
public:
    EWrapperError(QString className, QString message)
        : ETolvanException(std::move(message)), FClassName(std::move(className))
    {
    }
    const QString &ClassName() const noexcept { return FClassName; }

private:
    QString FClassName;
};

// The class name under which an exception is reported.
QString ExceptionClassName(const std::exception &e);

// The process-wide table of live wrappers by handle. Handles are positive, given out in
// increasing order and never given to two live wrappers; a wrapper keeps its handle for life.
class WrapperHandles
{
public:
    static int Register(TMComponent *wrapper);
    static void Unregister(int handle);
    static TMComponent *Find(qint64 handle);
    static int LiveCount();
};

// Rectangle of a list: Left, Top, Right, Bottom as the list's items 1 to 4.
struct TWrapRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TWrapRect &) const = default;
};

// Shift-state bits, in the order of their names.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum class TProgressStage { psStarting, psRunning, psEnding };
enum class TFillStyle { fsSurface, fsBorder };

// The converters of event arguments and call arguments.
TWrapRect RectFromList(const QByteArray &list);
QByteArray RectToList(const TWrapRect &rect);
QByteArray PointToList(int x, int y);
QByteArray DragStateName(TDragState state);
QByteArray ProgressStageName(TProgressStage stage);
QByteArray MouseButtonName(TMouseButton button);
// One string element per member of the set, from bit 0 up; the empty set gives the empty text.
QByteArray SetToNameList(unsigned value, std::initializer_list<const char *> names);
QByteArray ShiftStateList(unsigned shift);
TFillStyle FillStyleFromName(const QByteArray &text);
QByteArray BoolToText(bool value);
bool TextToBool(const QByteArray &text);
// The Oref of the wrapper whose handle is the object's "Tag"; empty when there is none.
QByteArray OrefOfComponent(const QObject *component);
// A decimal integer text as a number; 0 when it is not one.
qint64 DecimalOrZero(const QByteArray &text);

// Base of every wrapper.
class TMComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray Oref READ Oref WRITE SetOref)

public:
    // Sender is the firing wrapper's handle, Args a $LISTBUILD list the sink may rewrite.
    using TCacheEvent = std::function<void(int sender, const QString &eventName, QByteArray &args)>;
    using TCacheReadEvent = std::function<QByteArray(int sender, const QString &eventName, QByteArray &args)>;
    using TDestroyEvent = std::function<void(QObject *sender)>;
    // Asks the form's server object whether it handles an event: -1 no, 0 unknown, 1 yes.
    using TFindComponentEvent = std::function<int(TMComponent *wrapper, const QString &eventName)>;
    // Shows a plain message box.
    using TMessageBox = std::function<void(const QString &text)>;

    explicit TMComponent(QObject *owner = nullptr);
    ~TMComponent() override;

    // Call after construction (the class registry and the Create functions of each class do):
    // connects sub-wrappers and hooks the wrapped object's events.
    virtual void AfterConstruction();
    virtual void SetConnection(TMConnect *connection) { FConnection = connection; }
    virtual void SetProjectName(const QString &name) { FProjectName = name; }
    virtual void HookEvents() {}
    virtual void SetOref(const QByteArray &value);
    virtual void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result);
    // The streaming step after properties were read; passes on to a wrapped object's "Loaded".
    virtual void Loaded();
    // Copies from another wrapper or object; the generic form raises "Cannot assign a %s to a %s".
    virtual void Assign(QObject *source);

    void ReportException(const QString &methodName, const QString &exceptionClassName, const QString &message);

    int HandleOf() const { return FHandle; }
    static TMComponent *HandleToObject(const QByteArray &text);
    template <class T> static T *HandleToWrapper(const QByteArray &text)
    {
        return qobject_cast<T *>(HandleToObject(text));
    }

    QByteArray Oref() const { return FOref; }
    TMConnect *Connection() const { return FConnection; }
    QString ProjectName() const { return FProjectName; }
    QObject *WrappedObject() const { return FWrappedObject; }

    TCacheEvent OnEvent;
    TCacheReadEvent OnReadEvent;
    TDestroyEvent OnDestroy;

    // The data module's question and the message box; tests and the form player set them.
    static void SetFindComponentEvent(TFindComponentEvent handler);
    static void SetMessageBox(TMessageBox handler);
    // Shows a plain message box through the handler set.
    static void ShowMessage(const QString &text);

protected:
    void SetWrappedObject(QObject *object);
    // Element 1 (the Oref) and the given values, as one event's Args.
    QByteArray EventArgs(const QList<TListValue> &values = {}) const;
    // Sends an event when there is a sink; false when there is none (nothing was sent).
    bool Forward(const QString &eventName, QByteArray &args);
    // An event whose Args are the Oref alone.
    void ForwardWithOref(const QString &eventName);

    // One class's names: the first equal name runs, under the class's exception guard.
    template <class W> using TMethod = void (W::*)(QByteArray &args, QByteArray &result);
    template <class W>
    bool RunMethod(W *self, std::initializer_list<std::pair<const char *, TMethod<W>>> table,
                   const QByteArray &methodName, QByteArray &args, QByteArray &result)
    {
        for (const auto &entry : table) {
            if (methodName != entry.first)
                continue;
            const TMethod<W> method = entry.second;
            Guarded(methodName, result, [&] { (self->*method)(args, result); });
            return true;
        }
        return false;
    }
    // Runs an operation; an exception is reported and clears the result, other throws pass.
    void Guarded(const QByteArray &methodName, QByteArray &result, const std::function<void()> &run);

    // The attach rule: an attached wrapper takes any object (nil included); an owning one gives its
    // object up for a non-nil one and is attached from then on.
    template <class T> static void AttachRule(QPointer<T> &ref, bool &attached, T *given)
    {
        if (attached) {
            ref = given;
        } else if (given) {
            delete ref.data();
            ref = given;
            attached = true;
        }
    }

private:
    int FHandle = 0;
    QByteArray FOref;
    TMConnect *FConnection = nullptr;
    QString FProjectName;
    QPointer<QObject> FWrappedObject;
};

// Arguments of a call by name, read by position.
class TCallArgs
{
public:
    explicit TCallArgs(const QByteArray &args);
    int Count() const { return FList.Count(); }
    QByteArray Text(int i) const { return FList.Item(i); }
    int Int(int i) const;
    bool Bool(int i) const { return TextToBool(FList.Item(i)); }
    TMComponent *Wrapper(int i) const { return TMComponent::HandleToObject(FList.Item(i)); }
    template <class T> T *WrapperOf(int i) const { return TMComponent::HandleToWrapper<T>(FList.Item(i)); }

private:
    TCacheList FList;
};

// The one folder whose files "LoadFromFile" and "SaveToFile" may reach; the driver names it. A
// name from the server must be relative and stay inside it, links included; anything else
// raises "File name outside the application folder: %s". Empty (the start): no file is reached.
void SetApplicationFolder(const QString &folder);
QString ApplicationFolder();
QString ConfinedFileName(const QByteArray &name);

// Finds wrapper classes by name, as stored forms and drivers name them.
class TWrapperClasses
{
public:
    using TFactory = std::function<TMComponent *(QObject *owner)>;
    static void Register(const QString &className, TFactory factory);
    static bool IsRegistered(const QString &className);
    static QStringList Names();
    // A new wrapper of the class, constructed and hooked; nullptr for an unknown name.
    static TMComponent *Create(const QString &className, QObject *owner = nullptr);
};

// Registers every wrapper class of the layer (once; later calls do nothing).
void RegisterWrapperClasses();
