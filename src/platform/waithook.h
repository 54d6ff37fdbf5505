#pragma once

// What runs while a request waits for the server. The connection calls waiting() every
// WaitSliceMs or so for as long as the reply has not come; the GUI implements it to keep the
// window painted, show a busy cursor and, after a moment, a small indicator with Cancel. An
// implementation may process events but must not let the user start anything: no request may
// begin while another one waits.
class TWaitHook
{
public:
    static constexpr int WaitSliceMs = 50;

    virtual ~TWaitHook() = default;
    // elapsedMs: time since the request began. False cancels the request, which then ends as a
    // time-out does.
    virtual bool waiting(int elapsedMs) = 0;
    // The wait is over (called once after one or more waiting() calls).
    virtual void done() = 0;
};
