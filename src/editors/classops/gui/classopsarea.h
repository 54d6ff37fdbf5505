#pragma once

#include "shell/memberservices.h"
#include "shell/servicelink.h"

#include <QObject>

class TClassOpsCommands;
class TClassPagesService;
class TClassTreeService;
class TDesignService;
class TStudioShell;

// The class operations of the Classes page: copy, rename and delete of classes, New Class from
// a template, storing a class as a template, the refresh commands, the member clipboard on the
// class tree, Undo, the import of a form file as a new form class, and the class items of the
// class tree's pop-up. It works on the class tree through the class pages' interface for it, Undo on
// the Design page through the Design page's (built after it), and offers the others
// TClassOpsService.
class TClassOpsArea : public QObject, public TClassOpsService
{
    Q_OBJECT
public:
    TClassOpsArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree,
                  const TServiceLink<TDesignService> &design);
    ~TClassOpsArea() override;

    TClassOpsCommands &Commands() const { return *FCommands; }
    TClassOperations &ClassOperations() const override;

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
    TClassPagesService &FClassPages;
    TClassTreeService &FClassTree;
    const TServiceLink<TDesignService> &FDesign;
    TClassOpsCommands *FCommands = nullptr;
};
