#pragma once

// The server's own conversion of a designed form's text into the body of its Initialization
// method (%Library.TLProject.GetWebFormDesignerFromDFM): one entry per object holding its creation
// line and, when it has any, one SetMultiProperty line with its integer, string, identifier and
// set values. Values over several lines (binary data, string lists, collections) are skipped.

#include <QByteArray>
#include <QList>

namespace devserver {
struct Value;
struct CallContext;
class MethodArgs;
}

namespace devserver::library {

// %Library.TLProject.GetWebFormDesignerFromDFM(glName): reads the form text from glName("src",
// 0..n-1) and writes the objects' nodes into glName("dst",1..m), consecutive objects packed into
// one node (CR LF between) up to DstNodeBytes.
inline constexpr qsizetype DstNodeBytes = 16000;
Value getWebFormDesignerFromDFM(CallContext &ctx, MethodArgs &a);

// The "dst" node values, in order; lines inside a node are joined by CR LF.
QList<QByteArray> convertFormDesign(const QList<QByteArray> &lines);

} // namespace devserver::library
