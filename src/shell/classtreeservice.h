#pragma once

class TClassEditor;
class TClassExplorer;

// What the class pages (editors/classpages/view, TClassPagesArea) offer the areas that work on
// the class tree itself: the member actions and the hierarchy view (TMemberArea), the class
// operation commands and the form import (TClassOpsArea), the method search and bookmarks
// (TSearchArea), the code designer and the form wizard (TDesignArea). The model below the tree:
// its nodes, the selection, the loaded classes and the commands that load and refresh them.
class TClassTreeService
{
public:
    virtual ~TClassTreeService() = default;

    virtual TClassExplorer &ClassTree() const = 0;
};

// What the class pages offer the member dialogs (TMemberArea): the class editor's pages whose
// lists the dialogs fill, and the node they edit.
class TClassEditorService
{
public:
    virtual ~TClassEditorService() = default;

    virtual TClassEditor &ClassEditor() const = 0;
};
