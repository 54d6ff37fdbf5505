#pragma once

#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"

#include <exception>

// Runs work started by a widget's signal: an error is reported to notifier here, since it must
// not travel back through the widget's own code.
template <typename Work>
void Guarded(TNotifier &notifier, Work &&work)
{
    try {
        work();
    } catch (const ETolvanException &e) {
        notifier.message(e.message());
    } catch (const std::exception &e) {
        notifier.message(QString::fromUtf8(e.what()));
    }
}
