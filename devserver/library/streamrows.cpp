// Send^%ZKVTRN(row): how ObjectScript code run as a streamed function (the studio's data set
// queries through $$CallFunc) sends one row to the studio before its result. Outside a streamed
// request the row has nowhere to go and is dropped.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/library/fileaccess.h"

namespace devserver::library {

void registerRowStreaming(NativeRoutines &routines)
{
    routines.add("%ZKVTRN", "Send", [](Interpreter &i, MethodArgs &a) {
        i.row(a.text(0));
        return Value("");
    });
}

} // namespace devserver::library
