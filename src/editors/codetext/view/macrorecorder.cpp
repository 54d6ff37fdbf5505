/*
 * Records and plays keyboard macros with QsciMacro, driven by two key chords caught in an event
 * filter on each attached editor. FState decides what may start, and a finished recording survives
 * only as text, from which Play builds a fresh macro for its editor.
 */
#include "editors/codetext/view/macrorecorder.h"

#include "platform/gui/codeeditor.h"

#include <Qsci/qscimacro.h>

#include <QKeyEvent>

TMacroRecorder::~TMacroRecorder() = default;

void TMacroRecorder::Attach(TCodeEditor *editor)
{
    if (editor)
        editor->installEventFilter(this);
}

void TMacroRecorder::Detach(TCodeEditor *editor)
{
    if (!editor)
        return;
    editor->removeEventFilter(this);
    // Only detaching the editor being recorded ends the recording; the macro's parent tells which
    // one that is.
    if (FMacro && FMacro->parent() == editor)
        StopRecording();
}

void TMacroRecorder::StartRecording(TCodeEditor *editor)
{
    if (!editor || FState == Recording)
        return;
    // As a child of the editor the macro dies with it, and the QPointer then turns null.
    FMacro = new QsciMacro(editor);
    FMacro->startRecording();
    SetState(Recording);
}

void TMacroRecorder::StopRecording()
{
    if (FState != Recording)
        return;
    // When the editor was destroyed during the recording there is nothing to save: the earlier
    // macro text stays and only the state goes back.
    if (FMacro) {
        FMacro->endRecording();
        FMacroText = FMacro->save();
        delete FMacro;
    }
    SetState(Stopped);
}

void TMacroRecorder::Play(TCodeEditor *editor)
{
    if (!editor || FState != Stopped || FMacroText.isEmpty() || editor->isReadOnly())
        return;
    QsciMacro macro(editor);
    // Text that cannot be loaded leaves the state untouched, so no listener sees a playing phase.
    if (!macro.load(FMacroText))
        return;
    SetState(Playing);
    macro.play();
    SetState(Stopped);
}

QString TMacroRecorder::StateText(TState state)
{
    return state == Recording ? QStringLiteral("Recording") : QStringLiteral("Ready");
}

void TMacroRecorder::SetState(TState state)
{
    if (FState == state)
        return;
    FState = state;
    emit StateChanged(state);
}

bool TMacroRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrlShift = (key->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
        auto *editor = qobject_cast<TCodeEditor *>(watched);
        if (editor && ctrlShift && key->key() == Qt::Key_R) {
            if (FState == Recording)
                StopRecording();
            else
                StartRecording(editor);
            // The chord is swallowed whether or not anything started, so it does not act in the
            // editor as well.
            return true;
        }
        if (editor && ctrlShift && key->key() == Qt::Key_P) {
            Play(editor);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
