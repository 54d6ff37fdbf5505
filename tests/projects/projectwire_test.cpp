// The project store's requests at the wire, against a listener that answers what the test says:
// the order of the class-store commands and the refusals the server answers.

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "listcodec/cachelist.h"
#include "projects/tolvanproject.h"
#include "support/respondinglistener.h"
#include "support/wireclient.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::RespondingListener;
using testsupport::WireCall;

namespace {

// An empty result means that the call is not a version request, and each listener below then gives
// its own answer.
QByteArray VersionAnswer(const WireCall &call)
{
    return call.line().contains("GetVersion") ? RespondingListener::Value("Cache Objects Version 5.0.12 Build")
                                              : QByteArray();
}

// The listener must already be running, since activating the connection makes it talk to the port
// at once. The timeout of 10 seconds keeps a missing answer from hanging the test.
std::unique_ptr<TMConnect> ConnectTo(RespondingListener &listener)
{
    auto c = std::make_unique<TMConnect>();
    testsupport::PointAt(*c, listener.port());
    c->SetTimeOutMilliseconds(10000);
    c->SetActive(true);
    return c;
}

TEST(ProjectWire, ClassStoreCommandsBeginWithTheNewObjectAndEndWithItsKill)
{
    RespondingListener listener([](const WireCall &call) {
        const QByteArray version = VersionAnswer(call);
        return version.isEmpty() ? RespondingListener::Value({}) : version;
    });
    auto connection = ConnectTo(listener);
    // The quote in the name shows that it is doubled inside the string literals of the commands,
    // so Q"x is sent as "Q""x".
    TTolvanProject p(connection.get(), "Q\"x", true);
    p.AddRoutine("R.MAC");
    p.Save();
    connection->SetActive(false);
    ASSERT_TRUE(listener.wait());

    // Joins the texts of the "x" calls in the order sent, so that comparing positions in one
    // string compares the order of commands even across requests.
    QByteArray sent;
    for (const WireCall &call : listener.calls())
        if (call.command == "x")
            sent += call.args.value(0) + '\n';
    const qsizetype first = sent.indexOf("ProjectTempOref");
    ASSERT_GE(first, 0) << sent.constData();
    const QByteArray created = "s ProjectTempOref=##class(%Library.TLProject).%New(\"Q\"\"x\")";
    // Starting two characters before the name takes in the "s " of the set command, so the first
    // mention of the object must be its creation.
    EXPECT_EQ(sent.mid(first - 2, created.size()).toStdString(), created.toStdString());
    const qsizetype last = sent.lastIndexOf("ProjectTempOref");
    // The 17 characters are "k " and the 15 of the name: the last mention of the object must be
    // its kill.
    EXPECT_EQ(sent.mid(last - 2, 17).toStdString(), "k ProjectTempOref");
    // The object is saved before it is killed, in the request that puts the new nodes in place.
    EXPECT_LT(sent.lastIndexOf("ProjectTempOref.Save()"), last);
    // The merge from the scratch global into the project's own must come after that kill, when the
    // work on the class store is over.
    EXPECT_GT(sent.indexOf("m ^TLProject(\"Q\"\"x\")=^mtempTolvanProject($j,\"P\")"), last);
}

// A step the server refuses raises with the server's text; the model stays modified and
// OnAfterSave does not run.
TEST(ProjectWire, RefusedStepsRaiseWithTheServersText)
{
    // In the first case the exception must carry the text of the status the server kept. The other
    // two have no status, so the error code itself must show in the message.
    const struct
    {
        const char *what;
        const char *refusedRequest; // the first request containing this is refused
        QByteArray error;
        QByteArray status; // the failed %Status the server kept, if any
        const char *message;
    } cases[] = {
        {"class store status", ".Save()", "<UNDEFINED>zexec+1^%ZKVTRN *MSTATUSFAILED",
         "ERROR #5001: The list of classes is not a valid list.", "The list of classes is not a valid list."},
        {"scratch write", "^mtempTolvanProject", "<PROTECT>zexec+1^%ZKVTRN", {}, "<PROTECT>"},
        {"header read on open", "$g(^TLProject(", "<UNDEFINED>zexec+1^%ZKVTRN", {}, "<UNDEFINED>"},
    };
    for (const auto &c : cases) {
        bool refused = false;
        RespondingListener listener([&](const WireCall &call) {
            const QByteArray version = VersionAnswer(call);
            if (!version.isEmpty())
                return version;
            const QByteArray text = call.args.value(0);
            // Only the first matching request is refused; later matches get the ordinary answers,
            // so a follow-up request can still succeed.
            if (!refused && text.contains(c.refusedRequest)) {
                refused = true;
                return RespondingListener::Error(c.error);
            }
            // Answers the query for the state of the failed step. The second item says whether a
            // status was kept, and the third is its text.
            if (text.startsWith("$lb($g(MSTEP)"))
                return RespondingListener::Value(
                    TCacheList::Build({"1", c.status.isEmpty() ? "0" : "1", c.status}));
            return RespondingListener::Value({});
        });
        auto connection = ConnectTo(listener);
        TTolvanProject p(connection.get(), "P", true);
        p.AddClass("Demo.A");
        // Set by hand so that the check after the failure does not depend on whether AddClass
        // marks the project.
        p.Modified = true;
        bool afterSave = false;
        p.OnAfterSave = [&](TTolvanProject &, const QByteArray &) { afterSave = true; };
        try {
            if (QByteArray(c.what).endsWith("on open"))
                p.Open();
            else
                p.Save();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ECacheObjectError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << c.what << ": " << e.message().toStdString();
        }
        // Without this check, an error raised before the intended request could pass for the
        // expected one.
        EXPECT_TRUE(refused) << c.what;
        EXPECT_TRUE(p.Modified) << c.what;
        EXPECT_FALSE(afterSave) << c.what;
        connection->SetActive(false);
        listener.wait();
    }
}

// Open asks the server version once, however many class names and AUTO lines it qualifies.
TEST(ProjectWire, OpenAsksTheServerVersionOnce)
{
    // Build returns a QByteArray, so a finished list can itself be an item of another; the records
    // below are a list of such lists.
    const auto list = [](const QList<QByteArray> &items) {
        QList<TListValue> values;
        for (const QByteArray &i : items)
            values.append(TListValue(i));
        return TCacheList::Build(values);
    };
    // Six names need qualifying here: Main in the T record, two in the AUTO records and three in
    // the Classes records. Asking the version for each would show up in the count at the end.
    const QByteArray records =
        list({list({"T", "", "", "Main", "", "", "", "12", "1", "", ""}), list({"AUTO", "Main", "M"}),
              list({"AUTO", "Other", "O"}), list({"Classes", "Main", "F"}), list({"Classes", "Other", ""}),
              list({"Classes", "%Persistent", ""})});
    RespondingListener listener([&](const WireCall &call) {
        const QByteArray version = VersionAnswer(call);
        if (!version.isEmpty())
            return version;
        const QByteArray text = call.args.value(0);
        if (text.startsWith("$g(^TLProject("))
            return RespondingListener::Value(list({"TLVP", "P"}));
        // The request names two values and the answer gives them in that order: 1 for MLOAD and
        // all the records for MLOAD(1).
        if (text == "$lb(MLOAD,MLOAD(1))")
            return RespondingListener::Value(TCacheList::Build({1, records}));
        return RespondingListener::Value({});
    });
    auto connection = ConnectTo(listener);
    TTolvanProject p(connection.get(), "P", true);
    ASSERT_TRUE(p.Open());
    connection->SetActive(false);
    ASSERT_TRUE(listener.wait());
    int versions = 0;
    for (const WireCall &call : listener.calls())
        versions += call.line().contains("GetVersion");
    EXPECT_EQ(versions, 1);
    EXPECT_EQ(p.MainForm, "User.Main");
    // Only the class name before the equals sign is qualified; the value after it stays as it was
    // stored.
    EXPECT_EQ(p.AUTO, (QList<QByteArray>{"User.Main=M", "User.Other=O"}));
    ASSERT_EQ(p.Classes.Count(), 3);
    // A leading percent sign leads to the %Library package, where plain names get User.
    EXPECT_EQ(p.Classes.Items(2)->Name, "%Library.Persistent");
    EXPECT_EQ(p.AppLogoTime, 12);
    EXPECT_TRUE(p.RunSingleCopy);
}

} // namespace
