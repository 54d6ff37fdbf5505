/*
 * Builds the small modal dialogs in which the user picks classes, projects, routines or globals,
 * or types a locale name or a resource string. Each list row shows decoded text and keeps the
 * server's bytes under NameRole; selections are read from the bytes, so a picked name never goes
 * through Unicode and back. The dialogs add their controls to FLayout before they call
 * FinishLayout. The project, routine and global lists are read anew at each showing, while the
 * class list is filled by its caller and by filter edits.
 */
#include "projects/view/projectdialogs.h"

#include "platform/codepage.h"
#include "platform/gui/controlhelpers.h"
#include "projects/picklists.h"

#include <QFormLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The server text a list row stands for.
constexpr int NameRole = Qt::UserRole;

QPushButton *DialogButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(AccessibleCaption(caption));
    return button;
}

QLineEdit *FilterBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(QStringLiteral("Filter"));
    box->setPlaceholderText(QStringLiteral("Filter"));
    return box;
}

QListWidget *NameList(QWidget *parent, const QString &name, const QString &accessibleName, bool multiple)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return list;
}

// Replaces every row, so an earlier selection is lost. Painting is off during the fill, which
// spares a long list a repaint for each row.
void FillList(QListWidget *list, const QList<QByteArray> &names)
{
    list->setUpdatesEnabled(false);
    list->clear();
    for (const QByteArray &name : names) {
        auto *item = new QListWidgetItem(ToUnicode(name), list);
        item->setData(NameRole, name);
    }
    list->setUpdatesEnabled(true);
}

} // namespace

// ---- the frame

TProjectDialog::TProjectDialog(const QString &objectName, const QString &caption, QWidget *parent)
    : QDialog(parent), FLayout(new QVBoxLayout(this))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);
    btnOK = DialogButton(this, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnCancel = DialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"));
    btnOK->setDefault(true);
    // accept is virtual, so a click also runs an override such as the id check in
    // TStringResourceForm.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Call it after the last control is added: the buttons go below whatever FLayout holds by then.
void TProjectDialog::FinishLayout()
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    FLayout->addLayout(row);
    // The layout keeps the dialog at its size hint, so the minimum sizes set on the lists help
    // decide how large it is.
    FLayout->setSizeConstraint(QLayout::SetFixedSize);
}

void TProjectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

// ---- lists of names

TNamePickDialog::TNamePickDialog(const QString &objectName, const QString &caption, const QString &listName,
                                 const QString &listCaption, QWidget *parent)
    : TProjectDialog(objectName, caption, parent), FList(NameList(this, listName, listCaption, true))
{
    // The list is created here but put into the layout by the derived constructor, which thereby
    // sets its place relative to the filter box.
    FList->setMinimumSize(320, 300);
}

// Goes through the rows from the top, so the names come in list order whatever the order of
// clicking. A name filtered out of the list is no longer selected.
QList<QByteArray> TNamePickDialog::SelectedNames() const
{
    QList<QByteArray> names;
    for (int i = 0; i < FList->count(); ++i)
        if (FList->item(i)->isSelected())
            names.append(FList->item(i)->data(NameRole).toByteArray());
    return names;
}

void TNamePickDialog::ShowNames(const QList<QByteArray> &names) { FillList(FList, names); }

// textEdited fires for the user's typing but not for setText, so only typing refills the list. The
// box is added at the end of FLayout, below what is already there.
QLineEdit *TNamePickDialog::AddFilter(const QString &name, const std::function<void(const QString &)> &refill)
{
    QLineEdit *box = FilterBox(this, name);
    FLayout->addWidget(box);
    connect(box, &QLineEdit::textEdited, this, refill);
    return box;
}

// ---- classes

TFrmCacheClassList::TFrmCacheClassList(std::function<QList<QByteArray>()> knownClasses, QWidget *parent)
    : TNamePickDialog(QStringLiteral("FrmCacheClassList"), QStringLiteral("Добавить класс"), QStringLiteral("CLS"),
                      QStringLiteral("Classes"), parent),
      CLS(FList), FKnownClasses(std::move(knownClasses))
{
    FLayout->addWidget(CLS);
    // The source is asked again at each edit, so classes that became known meanwhile are found;
    // without a source the list turns empty.
    EditFiltrClass = AddFilter(QStringLiteral("EditFiltrClass"), [this](const QString &filter) {
        ShowNames(FilterPickList(FKnownClasses ? FKnownClasses() : QList<QByteArray>(), filter));
    });
    FinishLayout();
}

void TFrmCacheClassList::SetClassNames(const QList<QByteArray> &names) { ShowNames(names); }

// ---- projects

TFrmCacheProjectList::TFrmCacheProjectList(TMConnect &connection, QWidget *parent)
    : TProjectDialog(QStringLiteral("FrmCacheProjectList"), QStringLiteral("Открыть проект"), parent),
      PRJ(NameList(this, QStringLiteral("PRJ"), QStringLiteral("Projects"), false)),
      DescriptionProject(new QPlainTextEdit(this)), EditFiltrProject(FilterBox(this, QStringLiteral("EditFiltrProject"))),
      FConnection(connection)
{
    PRJ->setMinimumSize(320, 240);
    DescriptionProject->setObjectName(QStringLiteral("DescriptionProject"));
    DescriptionProject->setAccessibleName(QStringLiteral("Project description"));
    DescriptionProject->setReadOnly(true);
    DescriptionProject->setFixedHeight(80);
    FLayout->addWidget(PRJ);
    FLayout->addWidget(DescriptionProject);
    FLayout->addWidget(EditFiltrProject);
    FinishLayout();
    connect(PRJ, &QListWidget::itemSelectionChanged, this, &TFrmCacheProjectList::ShowDescription);
    connect(EditFiltrProject, &QLineEdit::textEdited, this, &TFrmCacheProjectList::ApplyFilter);
}

QByteArray TFrmCacheProjectList::SelectedName() const
{
    const QList<QListWidgetItem *> selected = PRJ->selectedItems();
    return selected.isEmpty() ? QByteArray() : selected.first()->data(NameRole).toByteArray();
}

void TFrmCacheProjectList::showEvent(QShowEvent *event)
{
    TProjectDialog::showEvent(event);
    TPickListSource source(FConnection);
    // An empty box must not go through ApplyFilter, since an empty filter hides names holding '%'.
    // The unfiltered fill selects no row, so OK without a click gives an empty SelectedName().
    if (EditFiltrProject->text().isEmpty())
        ShowProjects(source.ProjectNames());
    else
        ApplyFilter(EditFiltrProject->text());
}

void TFrmCacheProjectList::ShowProjects(const QList<QByteArray> &names)
{
    FillList(PRJ, names);
    // The refill drops the selection, so the old description goes too.
    DescriptionProject->clear();
}

void TFrmCacheProjectList::ApplyFilter(const QString &filter)
{
    ShowProjects(TPickListSource(FConnection).FilteredProjectNames(filter));
    // Selecting the first match triggers ShowDescription, so a description is fetched from the
    // server with each edit that finds a project.
    if (PRJ->count() > 0)
        PRJ->setCurrentRow(0);
}

void TFrmCacheProjectList::ShowDescription()
{
    const QByteArray name = SelectedName();
    DescriptionProject->setPlainText(
        name.isEmpty() ? QString() : ToUnicode(TPickListSource(FConnection).ProjectDescription(name)));
}

// ---- routines

TFrmCacheRoutineList::TFrmCacheRoutineList(TMConnect &connection, QWidget *parent)
    : TNamePickDialog(QStringLiteral("FrmCacheRoutineList"), QStringLiteral("Добавить *.MAC"), QStringLiteral("MAC"),
                      QStringLiteral("Routines"), parent),
      MAC(FList), FConnection(connection)
{
    FLayout->addWidget(MAC);
    EditFiltrRoutine = AddFilter(QStringLiteral("EditFiltrRoutine"), [this](const QString &filter) {
        ShowNames(TPickListSource(FConnection).RoutineNames(filter));
    });
    FinishLayout();
}

void TFrmCacheRoutineList::showEvent(QShowEvent *event)
{
    TNamePickDialog::showEvent(event);
    const QString filter = EditFiltrRoutine->text();
    // An empty box is passed as nullopt, which lists everything, while the edit handler passes the
    // empty text itself, which hides names holding '%'. So "%ABC.MAC" is listed at showing, but
    // not after a letter is typed and deleted again.
    ShowNames(TPickListSource(FConnection).RoutineNames(filter.isEmpty() ? std::nullopt
                                                                         : std::optional<QString>(filter)));
}

// ---- globals

TFrmCacheGlobalList::TFrmCacheGlobalList(TMConnect &connection, QWidget *parent)
    : TNamePickDialog(QStringLiteral("FrmCacheGlobalList"), QStringLiteral("Добавить  глобал"), QStringLiteral("GBL"),
                      QStringLiteral("Globals"), parent),
      GBL(FList), FConnection(connection)
{
    FLayout->addWidget(GBL);
    FinishLayout();
}

void TFrmCacheGlobalList::showEvent(QShowEvent *event)
{
    TNamePickDialog::showEvent(event);
    ShowNames(TPickListSource(FConnection).GlobalNames());
}

// ---- one-line editors

TNewLocaleForm::TNewLocaleForm(QWidget *parent)
    : TProjectDialog(QStringLiteral("NewLocaleForm"), QStringLiteral("Add New Locale"), parent),
      edtLocaleName(new QLineEdit(this))
{
    edtLocaleName->setObjectName(QStringLiteral("edtLocaleName"));
    auto *form = new QFormLayout;
    form->addRow(BuddyLabel(QStringLiteral("Locale name:"), edtLocaleName), edtLocaleName);
    FLayout->addLayout(form);
    FinishLayout();
}

void TNewLocaleForm::SetLocaleName(const QByteArray &name) { edtLocaleName->setText(ToUnicode(name)); }

// OK makes no check in this dialog, so an empty box gives the caller an empty name.
QByteArray TNewLocaleForm::LocaleName() const { return FromUnicode(edtLocaleName->text()); }

TStringResourceForm::TStringResourceForm(QWidget *parent)
    : TProjectDialog(QStringLiteral("StringResourceForm"), QStringLiteral("String resource editor"), parent),
      edtId(new QLineEdit(this)), edtValue(new QLineEdit(this))
{
    edtId->setObjectName(QStringLiteral("edtId"));
    // A line of a string table is the id, "=" and the text: an id holding "=" would be read back cut.
    edtId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^=]*")), edtId));
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setMinimumWidth(300);
    auto *form = new QFormLayout;
    form->addRow(BuddyLabel(QStringLiteral("String ID:"), edtId), edtId);
    form->addRow(BuddyLabel(QStringLiteral("Value:"), edtValue), edtValue);
    FLayout->addLayout(form);
    FinishLayout();
}

// setText is not held back by the validator: an id with "=" passed in here is shown, but accept()
// then refuses it until it is edited.
void TStringResourceForm::SetValues(const QByteArray &id, const QByteArray &value)
{
    edtId->setText(ToUnicode(id));
    edtValue->setText(ToUnicode(value));
}

QByteArray TStringResourceForm::Id() const { return FromUnicode(edtId->text()); }

QByteArray TStringResourceForm::Value() const { return FromUnicode(edtValue->text()); }

void TStringResourceForm::accept()
{
    // The pattern [^=]* also matches an empty text, so emptiness needs its own test. On refusal
    // the dialog stays open with the focus on the id.
    if (edtId->text().isEmpty() || !edtId->hasAcceptableInput()) {
        edtId->setFocus();
        return;
    }
    TProjectDialog::accept();
}

void TStringResourceForm::showEvent(QShowEvent *event)
{
    TProjectDialog::showEvent(event);
    // The dialog is reused, so the focus could still be on the value or a button from the last
    // showing.
    edtId->setFocus();
}
