#pragma once

// The server's conversion of a designed form's text into the body of its Initialization method
// (%Library.TLProject.GetWebFormDesignerFromDFM). The stand-in server runs the studio's own form
// code generator over the text, so a flagged form class gets on the server route the lines the
// studio writes for a class it converts itself: the resources loaded first, the creation lines,
// the menu items added to their menus, one batch of values per object with references of kind 1
// and identifiers as defines, and the client states around them.

#include <QByteArray>
#include <QList>

namespace devserver {
struct Value;
struct CallContext;
class MethodArgs;
}

namespace devserver::library {

// %Library.TLProject.GetWebFormDesignerFromDFM(glName): reads the form text from glName("src",
// 0..n-1) and the form class's name from glName("class") (the key of its resources; the studio
// sets it with the text), and writes the lines into glName("dst",1..m), consecutive lines packed
// into one node (CR LF between) up to DstNodeBytes. A text the generator refuses raises
// <ILLEGAL VALUE> with the generator's message and writes no node.
inline constexpr qsizetype DstNodeBytes = 16000;
Value getWebFormDesignerFromDFM(CallContext &ctx, MethodArgs &a);

// The body of Initialization for the form text `lines` of the class `className` on a server of
// major version `version`, without its closing " q" (the studio adds it). Throws the generator's
// error for a text it refuses.
QList<QByteArray> convertFormDesign(const QByteArray &className, int version, const QList<QByteArray> &lines);

} // namespace devserver::library
