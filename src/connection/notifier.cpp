/*
 * Answers for a user who is not there: each question is logged with its negative answer and
 * returns at once, while status and progress calls do nothing.
 */
#include "connection/notifier.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcNotify, "kestrin.notify")

} // namespace

void TNotifier::message(const QString &text) { qCInfo(lcNotify).noquote() << text; }

void TNotifier::inform(const QString &text) { message(text); }

bool TNotifier::ask(const QString &question)
{
    qCInfo(lcNotify).noquote() << question << "-> No";
    return false;
}

TNotifier::TAnswer TNotifier::askYesNoCancel(const QString &question)
{
    qCInfo(lcNotify).noquote() << question << "-> Cancel";
    return TAnswer::Cancel;
}

void TNotifier::status(const QString &) {}
void TNotifier::progressBegin() {}
void TNotifier::progressSet(int) {}
void TNotifier::progressEnd() {}

TNotifier &LoggingNotifier()
{
    // Built on the first call and shared by all later callers, so the reference stays usable
    // between calls.
    static TNotifier logging;
    return logging;
}
