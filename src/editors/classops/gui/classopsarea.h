#pragma once

#include <QObject>

class TClassOpsCommands;
class TStudioShell;

// The class operations of the Classes page: copy, rename and delete of classes, New Class from
// a template, storing a class as a template, the refresh commands, the member clipboard on the
// class tree, Undo, the import of a form file as a new form class, and the class items of the
// class tree's pop-up. It reaches the class explorer through the shell.
class TClassOpsArea : public QObject
{
    Q_OBJECT
public:
    explicit TClassOpsArea(TStudioShell &shell);

    TClassOpsCommands &Commands() const { return *FCommands; }

    // Cut, Copy and Paste of the Edit menu while the class tree has the focus: members through
    // the clipboard.
    enum class TTreeClipboard { Cut, Copy, Paste };
    void TreeClipboard(TTreeClipboard command);
    // Whether it has work: a member selected to copy (and one of the class's own, in a class
    // that takes changes, to cut), members on the clipboard and a class to paste them into.
    bool TreeClipboardCan(TTreeClipboard command) const;

private:
    void InstallPopup();
    // File > Import > External...: a form file chosen in a file dialog becomes a new form class.
    void ImportFormFile();

    TStudioShell &FShell;
    TClassOpsCommands *FCommands = nullptr;
};
