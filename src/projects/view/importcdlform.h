#pragma once

// "Import classes": the items found in a file, each with a check box, from which the user keeps
// those to import. A caller either fills Names (the dialog then shows one class row per name and,
// on OK, takes the unchecked ones out of Names) or adds rows with AddItem and reads their checks.
// Project rows always stay last, in the order they were added.

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QList>

class QPushButton;
class QTreeWidget;

class TImportCDLForm : public QDialog
{
    Q_OBJECT
public:
    // The kinds of rows; a kind's number is also its image's index.
    enum TItemKind { ikClass = 0, ikRoutine = 1, ikCSP = 2, ikProject = 3, ikGlobal = 4 };

    explicit TImportCDLForm(QWidget *parent = nullptr);

    QTreeWidget *Items() const { return lvItems; }
    // The names offered and, after OK, the names kept.
    QList<QByteArray> Names;
    int ProjectRows() const { return FProjectRows; }

    // A checked row: Caption under "Item", the kind's text under "Type", Source under "Source".
    void AddItem(const QString &Caption, int Kind, const QString &Source);
    void ClearItems();
    bool IsChecked(int Row) const;
    // The kind's text ("Class", "Routine", "CSP", "Project", "Global"), empty for another kind.
    static QString KindText(int Kind);
    // One picture per kind, by kind number.
    void SetImages(const QList<QIcon> &Images);

    void SelectAll();
    void DeselectAll();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void accept() override;

private:
    void SetAllChecked(bool Checked);
    void FitItemColumn();

    QTreeWidget *lvItems;
    QList<QIcon> FImages;
    int FProjectRows = 0;
};
