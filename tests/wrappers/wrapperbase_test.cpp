// The wrapper base: handles, converters, the call-by-name protocol, exception reports, the
// destruction order and the class registry.
#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertywrappers.h"
#include "support/wrapperdriver.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// Checks the wrapper base through small probes: text converters run in one table, handles are
// looked up while their wrapper lives and after it is gone, and methods are called by name. Most
// calls go through a driver that collects message box texts and sink events, so a test can tell
// where a failure was reported. A wrapper has a sink once Drive has given it an Oref text, which
// makes the order of Drive and Call matter. The last tests cover the order of destruction and the
// creation of wrappers by class name.
QByteArray L(const QList<TListValue> &values)
{
    return TCacheList::Build(values);
}

// A wrapper with one guarded name of its own, for the protocol's rules.
class TProbe : public TMComponent
{
public:
    using TMComponent::TMComponent;
    // The result is cleared first, so a name that nobody handles gives an empty text. RunMethod
    // returns false when its table has no such name, and the base then gets the call. "Assign" is
    // not in the table, so it takes that way and comes back through the virtual Assign below.
    void CallMethod(const QByteArray &name, QByteArray &args, QByteArray &result) override
    {
        result.clear();
        // "Echo" stands in the table twice on purpose: the call must give "hi" from the first
        // entry and not "second" from the other.
        if (!RunMethod<TProbe>(this,
                               {{"Fail", &TProbe::Fail}, {"Echo", &TProbe::Echo}, {"Echo", &TProbe::Second},
                                {"Throw", &TProbe::ThrowInt}},
                               name, args, result))
            TMComponent::CallMethod(name, args, result);
    }
    // Only records the source, so a test can see whether the base resolved the handle. The pointer
    // stays null when the call never got this far.
    void Assign(QObject *source) override { AssignedFrom = source; }
    QObject *AssignedFrom = nullptr;

private:
    void Fail(QByteArray &, QByteArray &result)
    {
        // Written before the raise so that the tests can see the guard drop a half-made result:
        // the caller must get an empty text, not "partial".
        result = "partial";
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Canvas does not allow drawing"));
    }
    // Arguments count from 1, so this returns the first one.
    void Echo(QByteArray &args, QByteArray &result) { result = TCallArgs(args).Text(1); }
    void Second(QByteArray &, QByteArray &result) { result = "second"; }
    // An int has no exception class or message to report, so the guard must let it through to the
    // caller.
    void ThrowInt(QByteArray &, QByteArray &) { throw 7; }
};

TEST(WrapperConverters, TableOfCases)
{
    struct Case
    {
        const char *what;
        QByteArray got;
        QByteArray want;
    };
    // Each case gets a new wrapper, so no Oref is left over from the case before.
    auto oref = [](const QByteArray &v) {
        TMComponent w;
        w.SetOref(v);
        return w.Oref();
    };
    // Only left and top are given; right and bottom must become 0, which gives 5, 6, 0, 0 in the
    // table.
    const TWrapRect two = RectFromList(L({5, 6}));
    // "x" and "3a" are not numbers as a whole and become 0, so the leading 3 is not used; 2 and -4
    // stay.
    const TWrapRect bad = RectFromList(L({"x", 2, "3a", -4}));
    // Both sides are compared as bytes, so booleans and enum values are turned into text first.
    // The names are case-sensitive: "false" reads as True and FSBORDER is not fsBorder. Shift
    // states come out in a fixed order, so ssDouble | ssLeft lists ssLeft first.
    const Case cases[] = {
        {"SetOref keeps the number of N@Class", oref("12@Cls"), "12"},
        {"SetOref of a text without @ keeps it whole", oref("12"), "12"},
        {"SetOref of a text starting with @ is empty", oref("@x"), ""},
        {"SetOref cuts at the first @", oref("1@a@b"), "1"},
        {"TextToBool of empty", BoolToText(TextToBool("")), "True"},
        {"TextToBool of 0", BoolToText(TextToBool("0")), "False"},
        {"TextToBool of False", BoolToText(TextToBool("False")), "False"},
        {"TextToBool of lower-case false", BoolToText(TextToBool("false")), "True"},
        {"ShiftStateList of the empty set", ShiftStateList(0), ""},
        {"ShiftStateList of Shift and Ctrl", ShiftStateList(ssShift | ssCtrl), L({"ssShift", "ssCtrl"})},
        {"ShiftStateList of Double", ShiftStateList(ssDouble | ssLeft), L({"ssLeft", "ssDouble"})},
        {"FSBORDER is the surface style", QByteArray::number(int(FillStyleFromName("FSBORDER"))),
         QByteArray::number(int(TFillStyle::fsSurface))},
        {"fsBorder is the border style", QByteArray::number(int(FillStyleFromName("fsBorder"))),
         QByteArray::number(int(TFillStyle::fsBorder))},
        {"two-element rect", RectToList(two), L({5, 6, 0, 0})},
        {"non-numbers in a rect are 0", RectToList(bad), L({0, 2, 0, -4})},
        {"mouse button names", MouseButtonName(TMouseButton::mbMiddle), "mbMiddle"},
        {"drag state names", DragStateName(TDragState::dsDragLeave), "dsDragLeave"},
        {"progress stage names", ProgressStageName(TProgressStage::psEnding), "psEnding"},
        {"OrefOfComponent of nil", OrefOfComponent(nullptr), ""},
    };
    // EXPECT lets the loop go on after a mismatch, and the text in what tells which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(WrapperHandles, LiveWrappersOnlyResolve)
{
    // Held by pointer so that it can be destroyed in the middle of the test while b lives on.
    auto a = std::make_unique<TProbe>();
    TProbe b;
    EXPECT_NE(a->HandleOf(), b.HandleOf());
    EXPECT_GT(a->HandleOf(), 0);
    EXPECT_EQ(TMComponent::HandleToObject(TWrapperDriver::Handle(a.get())), a.get());
    // None of these may resolve: zero, a negative number, a letter, the empty text, a number after
    // a space, and twenty nines, which is more than 64 bits can hold.
    for (const QByteArray &text : {QByteArray("0"), QByteArray("-3"), QByteArray("x"), QByteArray(""),
                                  QByteArray(" 1"), QByteArray("99999999999999999999")})
        EXPECT_EQ(TMComponent::HandleToObject(text), nullptr) << text.constData();

    // The text must be taken before the reset, since the wrapper cannot be asked for it
    // afterwards.
    const QByteArray gone = TWrapperDriver::Handle(a.get());
    a.reset();
    EXPECT_EQ(TMComponent::HandleToObject(gone), nullptr);
    // A new wrapper never takes the handle of one that went.
    TProbe c;
    EXPECT_NE(TWrapperDriver::Handle(&c), gone);
}

TEST(WrapperHandles, OrefOfComponentFollowsTheTag)
{
    TProbe wrapper;
    wrapper.SetOref("41@Form.Button");
    QObject component;
    EXPECT_EQ(OrefOfComponent(&component), "") << "no Tag";
    component.setProperty("Tag", wrapper.HandleOf());
    EXPECT_EQ(OrefOfComponent(&component), "41");
    // A Tag that is not the handle of a live wrapper must read like no Tag at all.
    component.setProperty("Tag", wrapper.HandleOf() + 1000);
    EXPECT_EQ(OrefOfComponent(&component), "");
}

TEST(WrapperCalls, NamesAreExactAndTheFirstEqualNameRuns)
{
    TWrapperDriver driver;
    TProbe probe, other;
    // The argument comes back, so the first "Echo" entry ran.
    EXPECT_EQ(driver.Call(&probe, "Echo", {"hi"}), "hi");
    EXPECT_EQ(driver.Call(&probe, "echo", {"hi"}), "") << "case-sensitive";
    EXPECT_EQ(driver.Call(&probe, "Unknown", {"hi"}), "");

    // "Assign" reaches the base: a handle resolves; lower case or a dead handle does nothing.
    EXPECT_EQ(driver.Call(&probe, "assign", {QByteArray::number(other.HandleOf())}), "");
    EXPECT_EQ(probe.AssignedFrom, nullptr);
    // This name does match, but the number belongs to no live wrapper, so Assign must not be
    // reached with a null source.
    driver.Call(&probe, "Assign", {"123456789"});
    EXPECT_EQ(probe.AssignedFrom, nullptr);
    driver.Call(&probe, "Assign", {QByteArray::number(other.HandleOf())});
    EXPECT_EQ(probe.AssignedFrom, &other);
}

TEST(WrapperCalls, ArgsLongerThanOneListAreNotRead)
{
    TWrapperDriver driver;
    TProbe probe;
    // The argument list is framed by hand as one element of 40001 bytes, a single byte and 40000
    // letters, and goes straight to CallMethod. The answer must be empty rather than a cut piece
    // of the letters.
    QByteArray args = TCacheList::Frame(QByteArray(1, char(1)) + QByteArray(40000, 'a'));
    QByteArray result;
    probe.CallMethod("Echo", args, result);
    EXPECT_EQ(result, "");
}

TEST(WrapperCalls, ExceptionsGoToTheSinkOrTheMessageBox)
{
    TWrapperDriver driver;
    TProbe probe;

    // Without a sink: the message box, and an empty result.
    EXPECT_EQ(driver.Call(&probe, "Fail"), "");
    // ASSERT ends the test here if the list is empty; reading element 0 below would otherwise be
    // out of range.
    ASSERT_EQ(driver.Messages.size(), 1);
    EXPECT_EQ(driver.Messages[0], "MethodName: Fail ExceptionMessage: Canvas does not allow drawing");

    // With a sink: "OnException" with four string elements, and no message box.
    driver.Drive(&probe, "7@User.Form");
    EXPECT_EQ(driver.Call(&probe, "Fail"), "");
    ASSERT_EQ(driver.Events.size(), 1);
    EXPECT_EQ(driver.Events[0].Sender, probe.HandleOf());
    EXPECT_EQ(driver.Events[0].Name, "OnException");
    EXPECT_EQ(driver.Events[0].Args,
              (QList<QByteArray>{"7", "Fail", "EInvalidOperation", "Canvas does not allow drawing"}));
    // Still the one message from the call without a sink.
    EXPECT_EQ(driver.Messages.size(), 1);

    // The server object refusing the event sends the message box even with a sink.
    TMComponent::SetFindComponentEvent([](TMComponent *, const QString &) { return -1; });
    // The replaced lookup answers -1, so the report falls back to the message box: messages go
    // from 1 to 2 while events stay at 1.
    driver.Call(&probe, "Fail");
    EXPECT_EQ(driver.Messages.size(), 2);
    EXPECT_EQ(driver.Events.size(), 1);

    // Raised objects that are not exceptions pass through the guard.
    EXPECT_THROW(driver.Call(&probe, "Throw"), int);
}

TEST(WrapperCalls, TheBaseAssignIsNotGuarded)
{
    TWrapperDriver driver;
    TMBrush brush;
    TMComponent plain;
    // The sink is set so that a report, if one were made, would show up in Events.
    driver.Drive(&plain, "3");
    // The generic assignment raises; the base lets it reach the caller, reporting nothing.
    try {
        driver.Call(&plain, "Assign", {QByteArray::number(brush.HandleOf())});
        ADD_FAILURE() << "no exception";
    } catch (const EWrapperError &e) {
        // The message names the class of the source first and then that of the target.
        EXPECT_EQ(e.message(), "Cannot assign a TMBrush to a TMComponent");
    }
    EXPECT_TRUE(driver.Events.isEmpty());
    EXPECT_TRUE(driver.Messages.isEmpty());
}

TEST(WrapperLifecycle, OnDestroyComesBeforeOwnedObjectsGo)
{
    auto pen = std::make_unique<TMPen>();
    pen->AfterConstruction();
    // A QPointer turns null when its object is destroyed, so the test can ask about the pen object
    // without touching freed memory.
    QPointer<TPenObject> owned = pen->Pen();
    const QByteArray handle = TWrapperDriver::Handle(pen.get());
    bool ownedAliveAtDestroy = false;
    bool resolvedAtDestroy = false;
    // Runs during destruction, when the owned pen must still exist and the handle must still
    // resolve. It ends with a throw, which has to be swallowed: an exception leaving a destructor
    // would end the program.
    pen->OnDestroy = [&](QObject *) {
        ownedAliveAtDestroy = !owned.isNull();
        resolvedAtDestroy = TMComponent::HandleToObject(handle) != nullptr;
        throw std::runtime_error("dropped");
    };
    pen.reset();
    EXPECT_TRUE(ownedAliveAtDestroy);
    EXPECT_TRUE(resolvedAtDestroy);
    EXPECT_TRUE(owned.isNull());
    EXPECT_EQ(TMComponent::HandleToObject(handle), nullptr);
}

TEST(WrapperRegistry, RegisteredClassesAreCreatedByName)
{
    // Must come before the first Create, which finds classes by their registered names.
    RegisterWrapperClasses();
    for (const char *name : {"TMBrush", "TMPen", "TMSizeConstraints"}) {
        // Create hands over a raw pointer; the unique_ptr deletes the wrapper at the end of each
        // round.
        std::unique_ptr<TMComponent> w(TWrapperClasses::Create(QString::fromLatin1(name)));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_STREQ(w->metaObject()->className(), name);
    }
    // These names must be unknown to the registry even after registration.
    for (const char *name : {"TMComponent", "TMFont", "TMControl", "TMStrings"})
        EXPECT_FALSE(TWrapperClasses::IsRegistered(QString::fromLatin1(name))) << name;
}

} // namespace
