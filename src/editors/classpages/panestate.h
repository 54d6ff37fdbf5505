#pragma once

// Whether the class editor pages hold edits not yet applied to the model, and the two phases
// that must not count as edits: filling the pages from the model and applying them. Runs
// without a window.

#include <QString>

#include <functional>

class TPaneState
{
public:
    bool PaneChanged() const { return FChanged; }
    // Stores the flag and returns it.
    bool SetPaneChanged(bool Changed);
    // The change event of every page control. While the pages are being filled it counts for
    // nothing; returns whether the pages are now marked changed.
    bool ValueChanged();

    bool Filling() const { return FFilling; }
    bool Applying() const { return FApplying; }

    // Fills the pages: change events are ignored meanwhile, and afterwards the pages hold no
    // edits. The flag is cleared also when Fill raises.
    void Fill(const std::function<void()> &Fill);
    // Applies the pages: Applying is set meanwhile and cleared also when Apply raises; a
    // successful apply clears the changed mark, a refused one keeps it (the edits stay).
    void Apply(const std::function<void()> &Apply);

    enum class TAnswer { Yes, No, Cancel };
    // Leaving the pages (another node, another page, a refresh). Without edits: true. With
    // "SaveChanges" on the user is asked: Yes applies, No discards, Cancel stays. With it off the
    // edits are applied without asking. An apply that is refused shows its message through
    // ShowError and keeps the user where the edits are (false), so that nothing typed is lost.
    bool Leave(bool AskFirst, const std::function<TAnswer()> &Ask, const std::function<void()> &ApplyEdits,
               const std::function<void()> &DiscardEdits, const std::function<void(const QString &)> &ShowError);

private:
    bool FChanged = false;
    bool FFilling = false;
    bool FApplying = false;
};
