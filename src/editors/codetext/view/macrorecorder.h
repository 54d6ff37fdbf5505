#pragma once

// The keyboard macro of the code editors: Ctrl+Shift+R starts recording in the focused editor
// and stops it, Ctrl+Shift+P plays the last macro into the focused editor. One recorder serves
// every editor attached to it; the macro is kept as text so it plays into any of them.

#include <QObject>
#include <QPointer>
#include <QString>

class QsciMacro;
class TCodeEditor;

class TMacroRecorder : public QObject
{
    Q_OBJECT
public:
    enum TState { Stopped, Recording, Playing };

    using QObject::QObject;
    ~TMacroRecorder() override;

    void Attach(TCodeEditor *editor);
    void Detach(TCodeEditor *editor);

    void StartRecording(TCodeEditor *editor);
    void StopRecording();
    void Play(TCodeEditor *editor);

    TState State() const { return FState; }
    bool HasMacro() const { return !FMacroText.isEmpty(); }

    // The status bar's text for a state: "Recording" while recording, "Ready" otherwise.
    static QString StateText(TState state);

signals:
    void StateChanged(TMacroRecorder::TState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetState(TState state);

    TState FState = Stopped;
    QPointer<QsciMacro> FMacro; // while recording
    QString FMacroText;
};
