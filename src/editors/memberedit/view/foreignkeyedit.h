#pragma once

#include "classmodel/cachemembers.h"
#include "editors/memberedit/membernames.h"
#include "editors/memberedit/memberrecords.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TMemberQueries;

// Edits one foreign key: the properties it is made of (in order), the class and key it
// references, its SQL actions and description. The classes and each class's keys come from the
// server through Queries, each read once while the dialog lives.
class TForeignKeyEdit : public QDialog
{
    Q_OBJECT
public:
    TForeignKeyEdit(TMemberQueries *Queries, QWidget *parent = nullptr);

    TFindClass FindClass;
    // Fills the dialog; ClassProperties are the class's own then inherited property names.
    void LoadForeignKey(TCacheClass *Class, const TForeignKey &Key, const QList<QByteArray> &ClassProperties);
    // Writes the fields into Key.
    void StoreForeignKey(TForeignKey &Key) const;
    TForeignKeyFields Fields() const;
    QByteArray LoadedName() const { return FLoadedName; }
    QByteArray OwnerClassName() const { return FOwnerClassName; }

    // OK: false (the dialog stays) on a taken name or a missing part.
    bool Button1Click();
    void ClassesListChange();
    void BtnAddClick();
    void BtnDelClick();
    void BtnUpClick();
    void BtnDownClick();

    QTabWidget *Tabs;
    QLineEdit *ForeignKeyNameEdit, *SQLNameEdit;
    QListWidget *AvailablePropList, *UsedPropList;
    QComboBox *ClassesList, *KeysList, *OnDeleteBox, *OnUpdateBox;
    QPlainTextEdit *DescriptionMemo;
    QPushButton *OkButton, *CancelButton;

private:
    TMemberQueries *FQueries;
    TCacheClass *FOwnerClass = nullptr;
    QByteArray FOwnerClassName;
    QByteArray FLoadedName;
};
