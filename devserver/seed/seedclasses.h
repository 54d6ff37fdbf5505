#pragma once

// The classes a new data folder starts with, as class text (classtext.h): the system classes
// the studio and the compiler rely on, and a small demo application for the USER namespace.

#include <QByteArray>

namespace devserver::seed {

QByteArray systemClasses();
QByteArray demoClasses();
// A designed form of the demo application: its design as form text in DesignDefinition.
QByteArray demoFormClasses();

} // namespace devserver::seed
