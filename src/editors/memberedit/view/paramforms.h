#pragma once

// The dialogs that edit parameter values and text blocks of a class: the parameter override of
// a property, the projection editor and the UDL text editor. The projection and UDL text
// editors work on copies; the caller takes them over on OK only, so Cancel undoes every edit.

#include "classmodel/cachemembers.h"
#include "editors/memberedit/paramedit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeEditor;

// The value of one property parameter, with an editor chosen by the parameter's type.
class TOverrideForm : public QDialog
{
    Q_OBJECT
public:
    TOverrideForm(const QString &ParameterName, bool Overridden, QWidget *parent = nullptr);
    void SetupEditor(TParamEditorKind Kind, const QByteArray &Flags, const QByteArray &Constraint);
    void SetValue(const QByteArray &Value);
    // The stored form of the editor's value.
    QByteArray GetValue() const;
    bool Overridden() const;
    void OverrideCBClick();

    QCheckBox *OverrideCB;
    QLineEdit *ValueEditString, *ValueEditNumber;
    QPlainTextEdit *ValueEditText;
    QComboBox *ValueEditBool, *ValueEditEnum;
    QSpinBox *ValueEditInteger;
    TCodeEditor *ValueEditCOS, *ValueEditSQL;
    QPushButton *OkButton, *CancelButton;

private:
    QWidget *Editor() const;
    TParamEditorKind FKind = TParamEditorKind::String;
    bool FEnum = false;
    QStackedWidget *FStack;
};

// Edits a projection: its name, type (a projection class), description and the parameters the
// type class defines. The definitions of a type are read through LoadDefinitions.
class TProjectionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProjectionsForm(QWidget *parent = nullptr);

    // The projection classes offered, and the definitions of one of them.
    std::function<QList<QByteArray>()> ProjectionTypes;
    std::function<QList<TCacheParameter>(const QByteArray &ClassName)> LoadDefinitions;

    void SetProjection(const TCacheProjection &Projection);
    const TCacheProjection &Projection() const { return FProjection; }
    bool Changed() const { return FChanged; }
    void SetNameReadOnly(bool ReadOnly);
    const QList<TCacheParameter> &ParameterDefinitions() const { return FDefinitions; }

    // Selecting a row shows its editor; applying sets the row's value and the projection's line.
    void SelectRow(int Row);
    void ApplyValue(const QByteArray &Value);

    QLineEdit *edName, *edValue;
    QComboBox *edTextType;
    QPlainTextEdit *moDescription;
    QTreeWidget *lvParamsView;
    QCheckBox *cbValue;
    QStackedWidget *EditorPages;
    QLabel *lblDescription;
    QPushButton *OkButton, *CancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillParameters();
    void TypeChosen();
    const TCacheParameter *FindDefinition(const QByteArray &Name) const;
    void ShowParameterEditor();

    TCacheProjection FProjection;
    QList<TCacheParameter> FDefinitions;
    bool FChanged = false;
    bool FFilling = false;
};

// Edits a list of UDL texts (a copy; Texts() after OK).
class TUDLTextsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUDLTextsForm(QWidget *parent = nullptr);
    void SetTexts(const TCacheUDLTexts &Texts);
    const TCacheUDLTexts &Texts() const { return FTexts; }
    // Asks before a delete; by default a Yes/No box.
    std::function<bool(const QString &Question)> Confirm;

    void SelectRow(int Row);
    void sbNewClick();
    void sbDeleteClick();

    QTreeWidget *lvUDLTexts;
    QGroupBox *gbProperties;
    QLineEdit *edName, *edTextType, *edSequenceNumber;
    QPlainTextEdit *moContent;
    QPushButton *sbNew, *sbDelete, *OkButton, *CancelButton;

private:
    void EnableFields(bool Enabled);
    TCacheUDLTextDefinition *Current();

    TCacheUDLTexts FTexts;
    bool FFilling = false;
};
