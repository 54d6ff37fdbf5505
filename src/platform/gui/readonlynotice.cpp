/*
 * Filters key presses of watched controls and runs a callback when an editing key reaches one that
 * is read-only. The event travels on either way, so the filter reports and does not block.
 */
#include "readonlynotice.h"

#include <Qsci/qsciscintilla.h>
#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr const char *WatchedProperty = "kestrinReadOnlyNotice";

bool IsReadOnly(const QObject *control)
{
    if (const auto *editor = qobject_cast<const QsciScintilla *>(control))
        return editor->isReadOnly();
    return control->property("readOnly").toBool();
}

} // namespace

TReadOnlyNotice::TReadOnlyNotice(std::function<void()> refused, QObject *parent)
    : QObject(parent), FRefused(std::move(refused))
{}

void TReadOnlyNotice::Watch(QWidget *control)
{
    // The mark sits on the control itself, so a control marked by one notice is also passed over
    // by another.
    if (!control || control->property(WatchedProperty).toBool())
        return;
    control->setProperty(WatchedProperty, true);
    control->installEventFilter(this);
}

bool TReadOnlyNotice::IsEditingKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut))
        return true;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Shift+A gives "A" and counts as typing; Tab and Escape give control characters or no text
    // and do not.
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool TReadOnlyNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (IsEditingKey(event) && IsReadOnly(watched) && FRefused)
        FRefused();
    return QObject::eventFilter(watched, event);
}
