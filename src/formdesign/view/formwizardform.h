#pragma once

// The Form Wizard ("Form Wizard") and its lookup options dialog ("Lookup options"). The rules
// live in formdesign/formwizard.h; these are the pages around them. What the wizard needs of the
// server comes in through TWizardServices, so the pages run against anything that answers it.

#include "formdesign/formwizard.h"

#include <QByteArrayList>
#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TRadioGroup;
class TVRegistry;

struct TWizardServices
{
    QByteArrayList Classes;   // the namespace's classes that are not hidden
    QByteArrayList DataTypes; // those of them that are data types, and "%CacheString"
    // A class of that name is known to the studio already.
    std::function<bool(const QByteArray &ClassName)> ClassExists;
    // Own and inherited properties, types as full class names.
    std::function<QList<TFormWizardProperty>(const QByteArray &ClassName)> Properties;
    // The classes whose queries can fill a lookup: the subclasses of %Persistent.
    std::function<QByteArrayList()> QueryClasses;
    // Own and inherited queries of a class.
    std::function<QByteArrayList(const QByteArray &ClassName)> Queries;
    // A class's parameter "EXTENTQUERYSPEC" and a query's parameter "ROWSPEC".
    std::function<QByteArray(const QByteArray &ClassName)> ExtentQuerySpec;
    std::function<QByteArray(const QByteArray &ClassName, const QByteArray &Query)> RowSpec;
};

// The id and lookup field choices of a query: for "Extent" the class's EXTENTQUERYSPEC split at
// commas and "ID", for any other query the column names of its ROWSPEC.
QByteArrayList LookupQueryFields(const QByteArray &QueryName, const QByteArray &ExtentQuerySpec,
                                 const QByteArray &RowSpec);

class TLookupOptionsForm : public QDialog
{
    Q_OBJECT
public:
    TLookupOptionsForm(const TWizardServices &Services, QWidget *Parent = nullptr);
    // Clears the boxes, lists the query classes and selects the values of Query in turn.
    void SetQuery(const TLookupQuery &Query);
    TLookupQuery Query() const;
    void accept() override;

private:
    void Clear();
    void QueryClassChosen();
    void QueryChosen();

    const TWizardServices &S;
    QComboBox *cmbQueryClass;
    QComboBox *cmbQueryName;
    QComboBox *cmbIdField;
    QComboBox *cmbLookupField;
};

class TWizardForm : public QDialog
{
    Q_OBJECT
public:
    TWizardForm(const TWizardServices &Services, TVRegistry &Settings, QWidget *Parent = nullptr);
    ~TWizardForm() override;

    // The page shown: "Page1", "Page3" ... "Page7".
    QString PageName() const;
    QByteArray FormClassName() const;
    QByteArray DataClassName() const;
    // The built form and code, after Finish.
    const std::optional<TWizardResult> &Result() const { return FResult; }
    const QList<TPropData> &Fields() const { return FFields; }
    TWizardTree &Tree() { return FTree; }
    // The tree item of a node, to click as a user would.
    QTreeWidgetItem *ItemOf(const QByteArray &Path) const;

    // The lookup dialog runs modally here; tests replace it.
    std::function<bool(TLookupOptionsForm &Dialog)> RunLookupDialog;
    // The text width used for the form's layout (the dialog's font unless replaced).
    TTextWidth TextWidth;

    void reject() override;

private:
    void BuildPages();
    void ShowPage(int Index);
    void Next();
    void Back();
    void FinishWizard();
    bool LeavePage1();
    bool LeavePage3();
    void LeavePage4();
    void FillTreeItems(QTreeWidgetItem *Item, const TWizardTree::TNode &Node);
    void SyncStates();
    void FillFieldLists();
    void FillDisplayList();
    TPropData *CurrentEntry();
    void ShowEntry();
    void EntryChanged();
    void ReferenceClassChosen();
    void LoadOptions();
    TWizardOptions ReadOptions() const;

    const TWizardServices &S;
    TVRegistry &FSettings;
    TWizardTree FTree;
    QList<TPropData> FFields;
    QList<QPair<int, int>> FEntries; // lbDFields rows: field, sub-field (-1 for the field)
    QHash<QTreeWidgetItem *, TWizardTree::TNode *> FNodes;
    std::optional<TWizardResult> FResult;
    bool FSyncing = false;
    bool FShowing = false;

    QStackedWidget *NB;
    QPushButton *btnBack, *btnNext, *btnCancel;
    QComboBox *cmbClassname;
    QLineEdit *edtFormClassName;
    QTreeWidget *treeProps;
    QListWidget *lbFields, *lbSubFields, *lbDFields;
    QLineEdit *edtCaption, *edtWidth;
    QCheckBox *cbReference, *cbLookup;
    QLabel *lblRefClass, *lblRefField;
    QComboBox *cmbRefClass, *cmbRefField;
    QPushButton *btnLookup;
    QCheckBox *cbBooleanFields, *cbAddToProject;
    TRadioGroup *rgLabelPlacement, *rgFieldsPlacement;
    QComboBox *cmbLabelColor, *cmbListControl, *cmbLBVPosition, *cmbLBHPosition, *cmbMBPosition;
    QLineEdit *edtLBCaptions, *edtMBCaptions;
};
