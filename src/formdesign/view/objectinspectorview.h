#pragma once

#include "formdesign/propertymodel.h"

#include <QWidget>

class QSplitter;
class QTabBar;
class QTextEdit;
class QToolButton;
class QTreeView;
class TComponentList;
class TDesignerHost;
class TPropertyHelp;
class TTolvanCodeDesigner;

// The object inspector of the Design page: the component list, the tabs "Properties" and
// "Events" (tcObjectInspector) over the property tree, the help button sbHelpMode and the help
// pane pnlDescription below the splitter Splitter2. The main window puts it on its Object
// Inspector page. A double-click (or Enter) on an event makes its handler (the value, else
// <Component><Event>) and shows its code; on a collection, a string list or a chart's series list
// it opens its editor, which the chosen row also offers as a "…" button. The Port drop-down of a
// port component lists the machine's serial ports.
class TObjectInspectorView : public QWidget
{
    Q_OBJECT
public:
    // Bridge and help may be null (no handlers offered, no help).
    TObjectInspectorView(TDesignerHost &host, TTolvanCodeDesigner *bridge, TPropertyHelp *help,
                         QWidget *parent = nullptr);

    TPropertyModel &Model() { return FModel; }
    QTreeView *Tree() const { return FTree; }
    QTabBar *Tabs() const { return FTabs; }
    TComponentList *Components() const { return FComponents; }
    QToolButton *HelpButton() const { return FHelpButton; }
    QWidget *DescriptionPanel() const { return FDescription; }
    QTextEdit *PropertyHelp() const { return FHelpText; }

    // Opens the editor of a row (handler, collection, string list, series list), as a double-click
    // does.
    void ActivateRow(const QModelIndex &index);
    // Shows the help of the current row when the help button is down.
    void RefreshHelp();

    // Opens the dialog of a dialog property the window answers (a report's Data) for a
    // component; false leaves the property to the data layer's dialogs.
    std::function<bool(const QByteArray &component, const QByteArray &path)> EditDialog;
    // How a handler's code is shown; the bridge's ShowMethod when unset.
    std::function<void(const QByteArray &name)> ShowHandler;

private:
    void ShowMessage(const QString &message);

    TDesignerHost &FHost;
    TTolvanCodeDesigner *FBridge;
    TPropertyHelp *FHelp;
    TPropertyModel FModel;
    TComponentList *FComponents = nullptr;
    QTabBar *FTabs = nullptr;
    QTreeView *FTree = nullptr;
    QToolButton *FHelpButton = nullptr;
    QSplitter *FSplitter = nullptr;
    QWidget *FDescription = nullptr;
    QTextEdit *FHelpText = nullptr;
    QByteArray FCurrentPath;
};
