/*
 * Tracks one changed mark and guards it with two phase flags, each held by a scope object while a
 * callback runs. Control events set the mark through ValueChanged, Fill and Apply clear it once
 * their callback has returned, and Leave decides from it whether the user may move on.
 */
#include "editors/classpages/panestate.h"

#include "listcodec/tolvanerror.h"

namespace {

// Sets a flag for the life of the scope, clearing it also when the scope is left by an exception.
class TFlagScope
{
public:
    explicit TFlagScope(bool &flag) : FFlag(flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
};

} // namespace

bool TPaneState::SetPaneChanged(bool Changed)
{
    FChanged = Changed;
    return FChanged;
}

bool TPaneState::ValueChanged()
{
    if (!FFilling)
        FChanged = true;
    return FChanged;
}

void TPaneState::Fill(const std::function<void()> &Fill)
{
    {
        TFlagScope filling(FFilling);
        Fill();
    }
    // Reached only when the callback did not raise; otherwise the mark stays as it was.
    SetPaneChanged(false);
}

void TPaneState::Apply(const std::function<void()> &Apply)
{
    {
        TFlagScope applying(FApplying);
        Apply();
    }
    SetPaneChanged(false);
}

bool TPaneState::Leave(bool AskFirst, const std::function<TAnswer()> &Ask, const std::function<void()> &ApplyEdits,
                       const std::function<void()> &DiscardEdits, const std::function<void(const QString &)> &ShowError)
{
    if (!FChanged || FFilling)
        return true;
    // Ask is not called when AskFirst is off.
    const TAnswer answer = AskFirst ? Ask() : TAnswer::Yes;
    if (answer == TAnswer::Cancel)
        return false;
    try {
        // Leave does not clear the mark itself; that is left to the callbacks.
        if (answer == TAnswer::Yes)
            ApplyEdits();
        else
            DiscardEdits();
    } catch (const ETolvanException &e) {
        if (ShowError)
            ShowError(e.message());
        return false;
    }
    return true;
}
