#pragma once
// The completion list window: code-insight items ("name=kind details") drawn as the kind word,
// the name in bold and the details, with the selection following what is typed. It never takes
// the focus: the editor keeps it and forwards the list keys.

#include <QFrame>
#include <QStringList>

class QListWidget;

class TCompletionPopup : public QFrame
{
    Q_OBJECT
public:
    // Templates show "name=description": the name, then the description in bold.
    enum TStyle { sCompletion, sTemplates };

    explicit TCompletionPopup(QWidget *parent = nullptr);

    void SetItems(const QStringList &items, const QStringList &inserts, TStyle style);
    QStringList Items() const { return FItems; }
    // Selects the first item whose text begins with text (any case), else the first item.
    void SelectMatching(const QString &text);
    int CurrentRow() const;
    QString CurrentItem() const;
    // Moves the selection by rows, clamped to the list.
    void MoveSelection(int rows);
    int VisibleRows() const { return 8; }
    // Shows the list with its top-left corner at a screen point, kept on the screen.
    void ShowAt(QPoint screenPos);
    QListWidget *List() const { return FList; }

signals:
    void Chosen(const QString &itemText);

private:
    QListWidget *FList;
    QStringList FItems, FInserts;
};
