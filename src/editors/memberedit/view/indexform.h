#pragma once

#include "classmodel/cachemembers.h"
#include "connection/serverversion.h"
#include "editors/memberedit/membernames.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Edits one index of a class: its basic fields, its parameters and its description. OK checks
// the name and then writes the record; a dialog opened on a read-only class writes nothing.
class TIndexForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIndexForm(QWidget *parent = nullptr);

    void SetIndex(TCacheIndex *Index);
    void SetOwnerClass(TCacheClass *Class) { FOwnerClass = Class; }
    TCacheIndex *Index() const { return FIndex; }
    // Finds superclasses for the duplicate check.
    TFindClass FindClass;
    // 4.2 and later show the parameters, the index type and the SQL name.
    void SetServerVersion(const TServerVersion &Version);
    void SetReadOnly(bool ReadOnly) { FReadOnly = ReadOnly; }
    // Asks for a parameter's new value (caption, prompt, value in / out); false on Cancel. By
    // default an input box.
    std::function<bool(const QString &Caption, QString &Value)> AskValue;

    // OK: false (the dialog stays) when the name is taken by another index.
    bool Button1Click();
    void BtnNewParameterClick();
    void BtnEditParameterClick();
    void BtnDelParameterClick();

    QTabWidget *Tabs;
    QLineEdit *IndexNameEdit, *edtSQLName, *AttributeEdit, *DataEdit;
    QComboBox *cmbIndexType;
    QRadioButton *AttributeRB, *ExtentRB, *DataYesRB, *DataNoRB;
    QCheckBox *UniqueCB, *IDKeyCB, *PrimaryKeyCB;
    QTreeWidget *lvParamsView;
    QPlainTextEdit *DescriptionMemo;
    QPushButton *OkButton, *CancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ExtentChosen(bool Extent);
    void DataChosen(bool Yes);
    QTreeWidgetItem *AddParamRow(const QByteArray &Name, const QByteArray &Value);

    TCacheIndex *FIndex = nullptr;
    TCacheClass *FOwnerClass = nullptr;
    bool FReadOnly = false;
    QWidget *FParametersTab = nullptr;
};
