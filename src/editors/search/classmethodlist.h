#pragma once

#include "editors/codetext/searchtarget.h"

#include <QList>
#include <QString>

#include <functional>

class TClassExplorer;
class TClassNode;

// The methods of the class the explorer has current, in their group's order, as Find and Replace
// search them: the selected method is the one the method code editor shows (its document is
// given), the others are read in their stored code. Selecting a method goes through the explorer
// (which may refuse, e.g. when pending page edits are not applied) and then brings the code page
// to the front.
class TClassMethodList : public TMethodList
{
public:
    TClassMethodList(TClassExplorer &explorer, TSearchDocument &codeEditor, std::function<void()> showCodePage);

    QString ClassName() const override { return FClassName; }
    int MethodCount() const override { return int(FNodes.size()); }
    QString MethodName(int index) const override;
    QString StoredCode(int index) const override;
    int SelectedMethod() const override;
    bool SelectMethod(int index) override;
    TSearchDocument &CodeEditor() override { return FDocument; }

    // Whether the explorer's selected node is a method.
    static bool MethodSelected(const TClassExplorer &explorer);

private:
    TClassExplorer &FExplorer;
    TSearchDocument &FDocument;
    std::function<void()> FShowCodePage;
    QList<TClassNode *> FNodes;
    QString FClassName;
};
