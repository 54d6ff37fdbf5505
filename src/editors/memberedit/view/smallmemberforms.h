#pragma once

// The small member dialogs: the SQL trigger editor, the superclass picker and the relationship
// dialog.

#include "classmodel/cachemembers.h"
#include "editors/memberedit/memberrecords.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TCodeEditor;

// Edits one SQL trigger. OK writes the five fields into the record given to SetTrigger.
class TSQLTriggerForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSQLTriggerForm(QWidget *parent = nullptr);
    void SetTrigger(TCacheTrigger *Trigger);
    void Button1Click();

    QTabWidget *Tabs;
    QLineEdit *edtName;
    QComboBox *cmbEventType, *cmbTime;
    QPlainTextEdit *memoDescription;
    TCodeEditor *mwCodeEditor;
    QPushButton *OkButton, *CancelButton;

private:
    TCacheTrigger *FTrigger = nullptr;
};

// Picks superclasses from the loaded classes with a filter. Names of the current list that are
// not loaded are kept; checks set by hand survive filtering.
class TSelectSuperclassesForm : public QDialog
{
    Q_OBJECT
public:
    TSelectSuperclassesForm(const QList<QByteArray> &LoadedClassNames, const QByteArray &CurrentList,
                            std::function<QByteArray(const QByteArray &)> Qualify, QWidget *parent = nullptr);
    // Rebuilds the list for the filter text.
    void ApplyFilter(const QString &Filter);
    QByteArray Result() const { return FPicker.Result(); }

    QListWidget *clbClasses;
    QLineEdit *EditFiltrClass;
    QPushButton *OkButton, *CancelButton;

private:
    TSuperclassPicker FPicker;
    bool FFilling = false;
};

// The relationship of a property: cardinality and inverse, for a type class.
class TFrmRelationship : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmRelationship(QWidget *parent = nullptr);
    // InverseChoices: the type class's properties offered as the inverse.
    void SetValues(const QString &TypeClass, const QString &Cardinality, const QString &Inverse,
                   const QStringList &InverseChoices);
    // The values as chosen: plain names, no blanks around them.
    QString Cardinality() const;
    QString Inverse() const;

    QComboBox *cmbCardinality, *cmbInverse;
    QLabel *lblClassName;
    QPushButton *OkButton, *CancelButton;
};
