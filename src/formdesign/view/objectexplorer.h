#pragma once

#include <QDialog>

class QTreeWidget;
class TDesignerHost;

// The object explorer: the designed form and its components as they nest, following the
// designer's selection; choosing selects on the form, Del deletes what is chosen.
class TObjectExplorer : public QDialog
{
    Q_OBJECT
public:
    explicit TObjectExplorer(TDesignerHost &host, QWidget *parent = nullptr);
    QTreeWidget *Tree() const { return FTree; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Fill();
    void FollowSelection();

    TDesignerHost &FHost;
    QTreeWidget *FTree = nullptr;
    bool FFilling = false;
};
