#pragma once

#include "connection/notifier.h"
#include "connection/tolvanerror.h"

#include <exception>

// Runs work started by a widget's signal: an error is shown here, since it must not travel back
// through the widget's own code.
template <typename Work>
void Guarded(Work &&work)
{
    try {
        work();
    } catch (const ETolvanException &e) {
        Notifier()->message(e.message());
    } catch (const std::exception &e) {
        Notifier()->message(QString::fromUtf8(e.what()));
    }
}
