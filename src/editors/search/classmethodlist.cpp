/*
 * Presents the methods of the explorer's current class as a list that a search can walk by index.
 * The constructor takes a snapshot of the node pointers and the class name. After that, stored
 * code is read from the cached method behind a node, while the selection is read from the explorer
 * and changed through it.
 */
#include "editors/search/classmethodlist.h"

#include "classmodel/cachemembers.h"
#include "editors/classexplorer/classexplorer.h"
#include "platform/codepage.h"

#include <QStringList>

TClassMethodList::TClassMethodList(TClassExplorer &explorer, TSearchDocument &codeEditor,
                                   std::function<void()> showCodePage)
    : FExplorer(explorer), FDocument(codeEditor), FShowCodePage(std::move(showCodePage))
{
    TClassNode *classNode = explorer.CurrentClassNode();
    // Without a current class or a methods group the list simply stays empty.
    if (TClassNode *group = classNode ? explorer.Tree().FindGroup(classNode, ckMethodsGroup) : nullptr)
        for (int i = 0; i < group->ChildCount(); ++i)
            if (group->Child(i)->Data.Kind == ckMethod)
                FNodes.append(group->Child(i));
    FClassName = classNode ? ToUnicode(classNode->Text) : QString();
}

QString TClassMethodList::MethodName(int index) const { return ToUnicode(FNodes.at(index)->Text); }

QString TClassMethodList::StoredCode(int index) const
{
    const TCacheMethod *method = TClassTree::NodeMethod(&FNodes.at(index)->Data);
    QStringList lines;
    if (method)
        for (const QByteArray &line : method->Code)
            lines.append(ToUnicode(line));
    return lines.join(QStringLiteral("\r\n"));
}

// Gives -1 when the selected node is not in the snapshot, for example a property.
int TClassMethodList::SelectedMethod() const { return int(FNodes.indexOf(FExplorer.Selected())); }

bool TClassMethodList::SelectMethod(int index)
{
    TClassNode *node = FNodes.at(index);
    if (!FExplorer.Select(node))
        return false;
    if (FShowCodePage)
        FShowCodePage();
    // Showing the code page runs other code in between, so success is judged by what is selected
    // now.
    return FExplorer.Selected() == node;
}

bool TClassMethodList::MethodSelected(const TClassExplorer &explorer)
{
    const TClassNode *node = explorer.Selected();
    return node && node->Data.Kind == ckMethod;
}
