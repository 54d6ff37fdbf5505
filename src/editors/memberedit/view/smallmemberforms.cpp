/*
 * Runs three small dialogs that differ in when an edit reaches its data. The trigger dialog keeps
 * a pointer to the caller's record and writes to it when OK runs Button1Click. The superclass
 * dialog passes each check to FPicker at once and rebuilds its list from there, so the picker and
 * not the list widget holds the selection. The relationship dialog stores nothing and reads its
 * two combo boxes when asked.
 */
#include "editors/memberedit/view/smallmemberforms.h"

#include "classmodel/cacheclass.h"

#include "editors/memberedit/view/dialogparts.h"
#include "platform/gui/codeeditor.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>

using namespace dialogparts;

// ---- SQL trigger

TSQLTriggerForm::TSQLTriggerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SQLTriggerForm"));
    setWindowTitle(QStringLiteral("SQL Trigger"));
    auto *v = new QVBoxLayout(this);
    Tabs = Named(new QTabWidget(this), QStringLiteral("PageControl1"), QStringLiteral("SQL Trigger"));
    v->addWidget(Tabs);
    auto *basic = new QWidget(Tabs);
    auto *form = new QFormLayout(basic);
    edtName = Edit(form, QStringLiteral("edtName"), QStringLiteral("Trigger Name:"));
    cmbEventType = Combo(form, QStringLiteral("cmbEventType"), QStringLiteral("Event Type:"),
                         {QStringLiteral("delete"), QStringLiteral("insert"), QStringLiteral("update")}, false);
    cmbTime = Combo(form, QStringLiteral("cmbTime"), QStringLiteral("Time:"),
                    {QStringLiteral("after"), QStringLiteral("before")}, false);
    memoDescription = Memo(basic, QStringLiteral("memoDescription"), QStringLiteral("Description"));
    form->addRow(QStringLiteral("Description:"), memoDescription);
    Tabs->addTab(basic, QStringLiteral("Basic"));
    auto *code = new QWidget(Tabs);
    auto *cv = new QVBoxLayout(code);
    mwCodeEditor = Named(new TCodeEditor(code), QStringLiteral("mwCodeEditor"), QStringLiteral("Trigger code"));
    mwCodeEditor->setLexer(new QsciLexerSQL(mwCodeEditor));
    cv->addWidget(mwCodeEditor);
    Tabs->addTab(code, QStringLiteral("Code"));
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("Ca&ncel")));
    // The dialog cannot be resized; it takes its preferred size but at least 420 by 360.
    setFixedSize(sizeHint().expandedTo(QSize(420, 360)));
    // The comma expression runs Button1Click and then yields true, so storing the fields does not
    // hold back the closing.
    AcceptWhen(this, OkButton, [this] { return Button1Click(), true; });
}

// The pointer is kept, not the record, so the trigger must not be null and has to outlive the
// dialog's use of it.
void TSQLTriggerForm::SetTrigger(TCacheTrigger *Trigger)
{
    FTrigger = Trigger;
    edtName->setText(U(Trigger->Name));
    // MatchFixedString ignores case: a stored "INSERT" selects "insert" at index 1, and OK then
    // writes the lower-case spelling. A value outside the list gives -1 and leaves nothing
    // selected.
    cmbEventType->setCurrentIndex(cmbEventType->findText(U(Trigger->Event), Qt::MatchFixedString));
    cmbTime->setCurrentIndex(cmbTime->findText(U(Trigger->Time), Qt::MatchFixedString));
    memoDescription->setPlainText(U(Trigger->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    mwCodeEditor->setText(U(Trigger->Code).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Tabs->setCurrentIndex(0);
}

void TSQLTriggerForm::Button1Click()
{
    if (!FTrigger)
        return;
    // Starting from a copy keeps the members this dialog does not show, and the caller's record
    // changes in one assignment at the end.
    TCacheTrigger t = *FTrigger;
    t.Name = S(edtName->text().trimmed());
    t.Event = S(cmbEventType->currentText());
    t.Time = S(cmbTime->currentText());
    // QPlainTextEdit returns bare LF line ends, so one replacement is enough here.
    t.Description = S(memoDescription->toPlainText().replace('\n', QStringLiteral("\r\n")));
    // The code editor can hold CR LF as well, for example from pasted text, so its line ends are
    // folded to LF before they are expanded; otherwise CR CR LF would result.
    t.Code = S(mwCodeEditor->text()
                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                   .replace('\n', QStringLiteral("\r\n")));
    *FTrigger = t;
}

// ---- Superclasses

TSelectSuperclassesForm::TSelectSuperclassesForm(const QList<QByteArray> &LoadedClassNames,
                                                 const QByteArray &CurrentList,
                                                 std::function<QByteArray(const QByteArray &)> Qualify, QWidget *parent)
    : QDialog(parent), FPicker(LoadedClassNames, CurrentList, std::move(Qualify))
{
    setObjectName(QStringLiteral("SelectSuperclassesForm"));
    setWindowTitle(QStringLiteral("Select superclasses"));
    auto *v = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Select one or more superclasses:"), this);
    v->addWidget(label);
    EditFiltrClass = Named(new QLineEdit(this), QStringLiteral("EditFiltrClass"), QStringLiteral("Filter"));
    v->addWidget(EditFiltrClass);
    clbClasses = Named(new QListWidget(this), QStringLiteral("clbClasses"), QStringLiteral("Superclasses"));
    label->setBuddy(clbClasses);
    v->addWidget(clbClasses);
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("Cancel")));
    OkButton->setText(QStringLiteral("OK"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(clbClasses, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // itemChanged also fires while ApplyFilter sets up the items, and only checks made by the
        // user may reach the picker.
        if (!FFilling)
            FPicker.SetChecked(S(item->text()), item->checkState() == Qt::Checked);
    });
    connect(EditFiltrClass, &QLineEdit::textChanged, this, &TSelectSuperclassesForm::ApplyFilter);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Setting up the dialog emits no textChanged, so the first fill is called directly, under a
    // wait cursor in case there are many classes.
    ApplyFilter(QString());
    QApplication::restoreOverrideCursor();
}

// Throws the items away and creates them anew from the picker, which is how checks on names hidden
// by one filter are back when a later filter shows them.
void TSelectSuperclassesForm::ApplyFilter(const QString &Filter)
{
    FFilling = true;
    clbClasses->clear();
    for (const QByteArray &name : FPicker.Shown(Filter)) {
        // The item joins the list on creation, so setFlags already raises itemChanged while the
        // item is still unchecked. Without FFilling that would clear the name's check in the
        // picker just before the state is read from it.
        auto *item = new QListWidgetItem(U(name), clbClasses);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(FPicker.Checked(name) ? Qt::Checked : Qt::Unchecked);
    }
    FFilling = false;
}

// ---- Relationship

TFrmRelationship::TFrmRelationship(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRelationship"));
    setWindowTitle(QStringLiteral("Relationship"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    v->addLayout(form);
    lblClassName = new QLabel(this);
    lblClassName->setObjectName(QStringLiteral("lblClassName"));
    form->addRow(QStringLiteral("Class:"), lblClassName);
    cmbCardinality = Combo(form, QStringLiteral("cmbCardinality"), QStringLiteral("Cardinality:"),
                           {QString(), QStringLiteral("one"), QStringLiteral("many"), QStringLiteral("parent"),
                            QStringLiteral("children")},
                           true);
    cmbInverse = Combo(form, QStringLiteral("cmbInverse"), QStringLiteral("Inverse:"), {}, true);
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("Cancel")));
    OkButton->setText(QStringLiteral("OK"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Puts the values in as edit text, so a cardinality or inverse that is missing from the lists is
// still shown and returned.
void TFrmRelationship::SetValues(const QString &TypeClass, const QString &Cardinality, const QString &Inverse,
                                 const QStringList &InverseChoices)
{
    lblClassName->setText(TypeClass);
    cmbCardinality->setEditText(Cardinality.trimmed());
    cmbInverse->clear();
    // The blank first entry lets the user choose no inverse.
    cmbInverse->addItem(QString());
    cmbInverse->addItems(InverseChoices);
    // Comes after the list is filled, because adding items to an empty combo box selects the first
    // one and would replace the text.
    cmbInverse->setEditText(Inverse.trimmed());
}

// currentText is the text in the edit field, so typed values are returned as well as chosen ones.
QString TFrmRelationship::Cardinality() const { return cmbCardinality->currentText().trimmed(); }
QString TFrmRelationship::Inverse() const { return cmbInverse->currentText().trimmed(); }
