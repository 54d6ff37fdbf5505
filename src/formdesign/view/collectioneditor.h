#pragma once

#include "platform/forms/formclassregistry.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The inspector's editor of a collection (items with the published properties of the item
// class: add, delete, move up and down, values typed per item and checked as the inspector
// checks them) or of a string list (one string a line). Works on a copy; OK gives Value().
class TCollectionEditor : public QDialog
{
    Q_OBJECT
public:
    TCollectionEditor(const QByteArray &caption, const TFormPropertyInfo &property, const TFormValue &value,
                      bool readOnly, QWidget *parent = nullptr,
                      const TFormClassRegistry &registry = TFormClassRegistry::Instance());

    bool EditsStrings() const { return FStrings; }
    // The class of the collection's items; empty for a string list.
    const QByteArray &ItemClass() const { return FItemClass; }
    TFormValue Value() const;

    QListWidget *Items() const { return FItems; }
    QTableWidget *ItemProperties() const { return FProperties; }
    QPlainTextEdit *Lines() const { return FLines; }
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *DeleteButton() const { return FDelete; }
    QPushButton *UpButton() const { return FUp; }
    QPushButton *DownButton() const { return FDown; }

    // Fills an item Add made (after the item class's initial values), given the items before it.
    std::function<void(const QList<TFormCollectionItem> &items, TFormCollectionItem &item)> InitItem;
    // A refused item value; a message box when unset.
    std::function<void(const QString &message)> OnError;

private:
    void FillItems(int select);
    void ShowItem();
    void CellChanged(int row, int column);
    void Move(int by);

    const TFormClassRegistry &FRegistry;
    bool FStrings = false;
    QByteArray FItemClass;
    QList<TFormPropertyInfo> FItemProperties;
    QList<TFormCollectionItem> FCollection;
    QListWidget *FItems = nullptr;
    QTableWidget *FProperties = nullptr;
    QPlainTextEdit *FLines = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FUp = nullptr;
    QPushButton *FDown = nullptr;
    bool FFilling = false;
};
