#pragma once

// The server classes of designed forms' controls: one %Library.TM<X> per palette class C<X> (and
// %Library.TMMenuItem, %Library.TMPage), below %Library.TMPersistent, each with the published
// properties of its class in the class table of designed forms and a one-line description per
// property. The table is the studio's data file, compiled into the development server as data,
// and read by the studio's own reader of it (TFormClassRegistry).

#include <QByteArray>

namespace devserver::seed {

// Class text (classtext.h) of the control classes.
QByteArray formServerClasses();
// Class text of the classes from a table text (for tests with a small table); EFormError for a
// table the reader refuses.
QByteArray formServerClasses(const QByteArray &table);

} // namespace devserver::seed
