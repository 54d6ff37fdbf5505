#pragma once

class TClassNode;

// What the class pages (editors/classpages/view, TClassPagesArea) offer the areas that follow or
// move the class tree's selection: the selected node, the class node of the class shown, and a
// move of the selection (which the pages may refuse while their pending edits are resolved).
class TClassSelectionService
{
public:
    virtual ~TClassSelectionService() = default;

    // The node selected in the class tree; null when none.
    virtual TClassNode *SelectedNode() const = 0;
    // The class node of the class the class pages show; null when none.
    virtual TClassNode *CurrentClassNode() const = 0;
    // Moves the selection to node (its pages shown); false when the move was refused.
    virtual bool SelectNode(TClassNode *node) = 0;
};
