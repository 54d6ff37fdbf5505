// The server route of the form code generator against a listener that records every request:
// the exact commands in order (the class's name, which keys its resources, goes with the text),
// the form text's quotes doubled, a result node of two lines.

#include "formdesign/generator/dfmanalyzer.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "support/respondinglistener.h"
#include "support/wireclient.h"

#include <gtest/gtest.h>

using testsupport::RespondingListener;
using testsupport::WireCall;

namespace {

TEST(FormServerRoute, SendsTheFormTextAndReadsTheConvertedBodyExactly)
{
    const QByteArrayList form = {
        "object DesignForm: TDesignForm",
        "  Caption = 'Say \"hi\"'",
        "  object Edit1: CEdit",
        "  end",
        "end",
    };
    // Plays the server's part of the walk over the result: the first $o gives node 1, reading that
    // node gives two lines of code, and the $o after it falls through to the empty value, which
    // ends the walk.
    RespondingListener listener([](const WireCall &call) {
        const QByteArray text = call.args.value(0);
        if (text == "$o(@glTolvanDesigner@(\"dst\",\"\"))")
            return RespondingListener::Value("1");
        if (text == "@glTolvanDesigner@(\"dst\",\"1\")")
            return RespondingListener::Value(" s ..Form=1\r\n d ..Form.Show()");
        return RespondingListener::Value({});
    });
    TMConnect connection;
    testsupport::PointAt(connection, listener.port());
    connection.SetTimeOutMilliseconds(10000);
    connection.SetActive(true);

    TCacheClass cls;
    cls.SetName("Demo.Routed");
    cls.CacheVersion = 5;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    // Passing the connection to Generate below is what brings the server into the conversion.
    cls.HoldsForm = true;
    TDFMAnalyzer(form.join("\r\n") + "\r\n", true, true).Generate(cls, &connection);
    connection.SetActive(false);
    ASSERT_TRUE(listener.wait());
    // The error and the recorded calls are read only after the connection is closed and wait has
    // returned.
    ASSERT_TRUE(listener.error().isEmpty()) << listener.error().constData();

    QByteArray sources = " s @glTolvanDesigner@(\"class\")=\"Demo.Routed\"";
    for (int i = 0; i < form.size(); ++i) {
        sources += ' ';
        sources += " s @glTolvanDesigner@(\"src\"," + QByteArray::number(i) + ")=\""
            + QByteArray(form[i]).replace("\"", "\"\"") + '"';
    }
    // The order matters: the node is named per job and cleared before it is filled, so no old
    // lines mix in, and it is killed only after the result has been read.
    const QList<QByteArray> expected = {
        " s glTolvanDesigner=\"^mtempTolvanWebDesigner(\"_$job_\")\"",
        " k @glTolvanDesigner",
        sources,
        "do ##class(%Library.TLProject).GetWebFormDesignerFromDFM(glTolvanDesigner)",
        "$o(@glTolvanDesigner@(\"dst\",\"\"))",
        "@glTolvanDesigner@(\"dst\",\"1\")",
        "$o(@glTolvanDesigner@(\"dst\",\"1\"))",
        " k @glTolvanDesigner   k glTolvanDesigner",
    };
    QList<QByteArray> sent;
    for (const WireCall &call : listener.calls())
        if (call.command != "quit")
            sent.append(call.args.value(0));
    EXPECT_EQ(sent, expected) << listener.transcript().constData();

    TCacheMethod *init = cls.GetMethod("Initialization");
    ASSERT_NE(init, nullptr);
    // The node's text is split at its line break, and the closing q is added on the client side.
    EXPECT_EQ(init->Code, (TByteLines{" s ..Form=1", " d ..Form.Show()", " q"}));
    EXPECT_EQ(init->FormalSpec, "initvalue:%String=\"\"");
    // Every other member comes from the studio's own walk.
    EXPECT_NE(cls.GetMethod("%OnNew"), nullptr);
    EXPECT_NE(cls.GetProperty("Edit1"), nullptr);
}

} // namespace
