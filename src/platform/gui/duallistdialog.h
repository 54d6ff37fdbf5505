#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// Picks a subset of names with two lists: the offered names on the left, the chosen ones on the
// right, moved across with the buttons between them or by double-click.
class TDualListDialog : public QDialog
{
    Q_OBJECT
public:
    TDualListDialog(const QString &title, const QStringList &offered, const QStringList &chosen,
                    QWidget *parent = nullptr);

    QStringList Offered() const;
    QStringList Chosen() const;
    QListWidget *OfferedList() const { return FOffered; }
    QListWidget *ChosenList() const { return FChosen; }
    // Moves the selected names (or all with all set) from one list to the other.
    void MoveRight(bool all = false);
    void MoveLeft(bool all = false);

private:
    QListWidget *FOffered;
    QListWidget *FChosen;
};
