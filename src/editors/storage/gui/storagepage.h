#pragma once

#include "editors/storage/storagerules.h"

#include <QObject>

#include <functional>

class QComboBox;
class QDialog;
class QPushButton;
class QTableWidget;
class QWidget;
class TCacheClass;
class TRadioGroup;

// The storage list of the class's Storage page: a grid of the class's storages (name and type,
// both editable), New, Delete and Edit, and the "Current Storage:" list it keeps in step. Its
// changes reach the class model at once; the class type and the current storage wait for the
// class page's apply step.
class TStoragePage : public QObject
{
    Q_OBJECT
public:
    // Builds the grid and the buttons into Page below what it holds; ClassType and Current are
    // the page's class type radio group and current storage list.
    TStoragePage(QWidget *Page, TRadioGroup *ClassType, QComboBox *Current, QObject *parent = nullptr);

    // The server: integer major version and major + minor / 10.
    void SetVersions(int Major, const TServerVersion &Version);
    // Fills the grid and the current storage list from the class (null: nothing).
    void Show(TCacheClass *Class);

    // The storage types a persistent (true) or serial class may use; by default the server's own
    // storage classes (the main window hands in the loaded classes' descendants as well).
    std::function<QByteArrayList(bool Persistent)> StorageTypes;
    // How the classes behind the property choices are found and opened.
    std::function<TStorageClassLookup()> ClassLookup;
    // True while the class is held read-only: a storage dialog's OK then marks nothing.
    std::function<bool()> IsCurrentObjectLocked;
    // Runs a storage dialog; by default modally. Tests replace it.
    std::function<int(QDialog &Dialog)> ExecDialog;

    // The commands of the three buttons.
    void NewStorage();
    void DeleteStorage();
    void EditStorage();

    QTableWidget *Grid() const { return FGrid; }
    TCacheClass *Class() const { return FClass; }

signals:
    // The class model changed: the receiver marks the class modified.
    void ClassModified();
    // The page holds a change the apply step writes (the current storage).
    void PaneChanged();

private:
    void Fill();
    void CellEdited(int Row, int Column);
    TStorageDefinition *CurrentStorage() const;
    QByteArrayList TypesFor(bool Persistent) const;

    QTableWidget *FGrid;
    QPushButton *FNew;
    QPushButton *FDelete;
    QPushButton *FEdit;
    TRadioGroup *FClassType;
    QComboBox *FCurrent;
    TCacheClass *FClass = nullptr;
    int FMajor = 5;
    TServerVersion FVersion{5, 0};
    bool FFilling = false;
};
