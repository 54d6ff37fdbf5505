#pragma once

#include "shell/memberservices.h"

#include <QObject>
#include <QPointer>

class QDockWidget;
class QMenu;
class QString;
class TMemberActions;
class TMemberDialogs;
class THierarchyView;
class TClassEditorService;
class TClassPagesService;
class TClassTreeService;
class TStudioShell;

// The member commands of the Classes page: the Class menu's New commands (property, method,
// parameter, query, XData, index, foreign key, SQL trigger, projection), Delete and Hide
// Inherited, the class tree's member pop-up and Delete key, the member dialogs on the class
// editor's pages and the class hierarchy dock beside the explorer. It works on the class tree and
// the class editor's pages through the class pages' interfaces for them and offers the others
// TMemberService.
class TMemberArea : public QObject, public TMemberService
{
    Q_OBJECT
public:
    TMemberArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree,
                TClassEditorService &classEditor);
    // The member actions and the hierarchy refer to the class tree: they go with the area, before
    // the tree does.
    ~TMemberArea() override;

    TMemberActions &Actions() const;
    TMemberDialogs &Dialogs() const;
    THierarchyView &Hierarchy() const;

    // ---- TMemberService
    TInheritance &MemberInheritance() const override;
    TMemberCommands &MemberCommands() const override;

private:
    void InstallDialogs();
    void InstallClassMenu();
    void InstallHierarchy();
    // A Class menu New command of the member dialogs: the class's page that lists the kind comes
    // to the front (the Classes page too when showClassesPage), then the dialog runs.
    void RunClassMenuNew(const QString &page, void (TMemberDialogs::*dialogCommand)(), bool showClassesPage);

    TStudioShell &FShell;
    TClassPagesService &FClassPages;
    TClassTreeService &FClassTree;
    TClassEditorService &FClassEditor;
    QPointer<TMemberActions> FActions;
    QPointer<TMemberDialogs> FDialogs;
    QPointer<QDockWidget> FDock;
    QPointer<THierarchyView> FHierarchy;
};
