// A step the server refuses while a class is saved or loaded stops the operation and reaches the
// user with the server's text and the member being written, however many steps share a request.
#include "serverops_script.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/respondinglistener.h"

#include <gtest/gtest.h>

using namespace serverops;
using namespace testsupport;

namespace {

const QByteArray FailureQuestion =
    "$lb($g(MSTEP),$d(MFAILED),$s($d(MFAILED):$system.Status.GetErrorText(MFAILED),1:\"\"))";

// The step marker ("s MSTEP=n") in force where a batch stops at offset.
QByteArray StepAt(const QByteArray &batch, qsizetype offset)
{
    const qsizetype at = batch.lastIndexOf("s MSTEP=", offset);
    if (at < 0)
        return {};
    qsizetype end = at + 8;
    while (end < batch.size() && batch[end] >= '0' && batch[end] <= '9')
        ++end;
    return batch.mid(at + 8, end - at - 8);
}

struct Refusal
{
    const char *name;
    QByteArray trigger; // the server refuses the execute that holds this text, where it stands
    QByteArray errorFrame; // what it answers
    bool statusFailed; // MFAILED holds a failed status
    const char *serverText; // what the user must read
};

} // namespace

TEST(ServerErrors, ARefusedStepInTheMiddleOfASaveFailsTheSaveAndNamesIt)
{
    const QList<Refusal> refusals = {
        {"a property set the server refuses", "MOREFTEMP.Type=\"%Date\"",
         "<PROPERTY DOES NOT EXIST> *Typ,%Dictionary.PropertyDefinition", false, "<PROPERTY DOES NOT EXIST>"},
        {"a member whose %Close fails", "MOREFTEMP.Type=\"%Date\"", "<UNDEFINED> *MSTATUSFAILED", true,
         "ERROR #5001: in use"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        RecordingNotifier notes;
        bool refused = false;
        QByteArray failedStep;
        RespondingListener listener([&](const WireCall &call) -> QByteArray {
            const QByteArray text = call.args.value(0);
            if (call.command == "r") {
                if (text == "$$GetVersion^%apiOBJ()")
                    return RespondingListener::Value(VersionAnswer("5.0.1"));
                if (text == FailureQuestion)
                    return RespondingListener::Value(
                        WireList({failedStep, r.statusFailed ? "1" : "0", r.statusFailed ? r.serverText : ""}));
                if (text == "$TLEVEL")
                    return RespondingListener::Value("1");
                return RespondingListener::Value("0");
            }
            const qsizetype at = text.indexOf(r.trigger);
            if (call.command == "x" && at >= 0 && !refused) {
                refused = true;
                failedStep = StepAt(text, at);
                return RespondingListener::Error(r.errorFrame);
            }
            return RespondingListener::Value({});
        });
        ListenerSession session(listener.port(), "User.Person", notes);
        TCacheClass &cls = session.cls;
        for (const char *name : {"First", "Middle", "Last"})
            cls.AddProperty(name)->Type = QByteArray(name) == "Middle" ? "%Date" : "%String";
        for (int i = 0; i < 40; ++i)
            cls.AddMethod("M" + QByteArray::number(i))->Code = {" q " + QByteArray::number(i)};
        cls.Undo.ResetClean();
        QString message;
        try {
            TClassStore(session.conn).Save(cls);
            ADD_FAILURE() << "the save reported success";
        } catch (const ECacheObjectError &e) {
            message = e.message();
        }
        session.Close();
        ASSERT_TRUE(listener.wait());
        EXPECT_TRUE(listener.error().isEmpty()) << listener.error().constData();
        EXPECT_TRUE(refused);
        EXPECT_TRUE(message.contains("not saved") && message.contains("unchanged")) << message.toStdString();
        EXPECT_TRUE(message.contains("The property 'Middle'")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(r.serverText))) << message.toStdString();
        EXPECT_TRUE(cls.Modified());
        // Nothing is sent after the refused batch but the question of which step failed (and the
        // kill of a failed status it has read), and the rollback of the save's transaction.
        QList<WireCall> calls = listener.calls();
        ASSERT_GE(calls.size(), 5);
        EXPECT_EQ(calls.takeLast().line(), "x TROLLBACK");
        EXPECT_EQ(calls.takeLast().line(), "r $TLEVEL");
        if (r.statusFailed) {
            EXPECT_EQ(calls.takeLast().line(), "x k MFAILED");
        }
        EXPECT_EQ(calls.last().line(), "r " + FailureQuestion);
        EXPECT_TRUE(calls[calls.size() - 2].args.value(0).contains(r.trigger));
    }
}

TEST(ServerErrors, ARefusedLoadStepIsAnErrorNotAnEmptyClass)
{
    RecordingNotifier notes;
    RespondingListener listener([](const WireCall &call) -> QByteArray {
        const QByteArray text = call.args.value(0);
        if (call.command == "r" && text == "$$GetVersion^%apiOBJ()")
            return RespondingListener::Value(VersionAnswer("5.0"));
        if (call.command == "r" && text == "CClassUseraPerson")
            return RespondingListener::Value("4@%Dictionary.ClassDefinition");
        // The program that reads the members meets a property the server does not know.
        if (call.command == "x" && text.contains("MAPP"))
            return RespondingListener::Error("<PROPERTY DOES NOT EXIST> *SqlCategory");
        return RespondingListener::Value({});
    });
    ListenerSession session(listener.port(), "User.Person", notes);
    TCacheClass &cls = session.cls;
    QString message;
    try {
        TClassStore(session.conn).Load(cls, false);
        ADD_FAILURE() << "the load reported success";
    } catch (const ECacheObjectError &e) {
        message = e.message();
    }
    session.Close();
    ASSERT_TRUE(listener.wait());
    EXPECT_TRUE(message.contains("<PROPERTY DOES NOT EXIST> *SqlCategory")) << message.toStdString();
    EXPECT_FALSE(cls.Loaded);
}
