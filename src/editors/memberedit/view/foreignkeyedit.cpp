/*
 * Edits one foreign key in a modal form: name, ordered properties, referenced class and key, SQL
 * settings and description. LoadForeignKey fills the controls, the handlers change them, and
 * Fields gathers them as server text both for the checks behind OK and for storing. The dialog
 * does not touch the caller's record until StoreForeignKey is called. Choosing a referenced class
 * refills the key list from the shared query object, which may be absent; class and key are then
 * plain typed text.
 */
#include "editors/memberedit/view/foreignkeyedit.h"

#include "classmodel/cacheclass.h"
#include "editors/memberedit/memberserver.h"
#include "editors/memberedit/view/dialogparts.h"
#include "platform/gui/messageboxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace dialogparts;

// Queries may be null. Otherwise it is used again whenever the class text changes, so it must
// outlive the dialog.
TForeignKeyEdit::TForeignKeyEdit(TMemberQueries *Queries, QWidget *parent) : QDialog(parent), FQueries(Queries)
{
    setObjectName(QStringLiteral("ForeignKeyEdit"));
    setWindowTitle(QStringLiteral("Edit Foreign Key"));
    auto *v = new QVBoxLayout(this);
    Tabs = Named(new QTabWidget(this), QStringLiteral("PageControl1"), QStringLiteral("Foreign key"));
    v->addWidget(Tabs);

    auto *basic = new QWidget(Tabs);
    auto *bv = new QVBoxLayout(basic);
    auto *nameForm = new QFormLayout;
    bv->addLayout(nameForm);
    ForeignKeyNameEdit =
        Named(new QLineEdit(basic), QStringLiteral("ForeignKeyNameEdit"), QStringLiteral("Foreign Key Name"));
    nameForm->addRow(QStringLiteral("Foreign Key Name:"), ForeignKeyNameEdit);

    auto *from = Named(new QGroupBox(QStringLiteral("Reference From:"), basic), QStringLiteral("gbFrom"),
                       QStringLiteral("Reference From"));
    auto *grid = new QGridLayout(from);
    AvailablePropList =
        Named(new QListWidget(from), QStringLiteral("AvailablePropList"), QStringLiteral("Available properties"));
    UsedPropList = Named(new QListWidget(from), QStringLiteral("UsedPropList"), QStringLiteral("Used properties"));
    auto *add = Button(from, QStringLiteral("BtnAdd"), QStringLiteral(">"));
    // Button takes the accessible name from the caption, and ">" would tell a screen reader
    // nothing; the other three buttons are renamed likewise.
    add->setAccessibleName(QStringLiteral("Use property"));
    auto *del = Button(from, QStringLiteral("BtnDel"), QStringLiteral("<"));
    del->setAccessibleName(QStringLiteral("Do not use property"));
    auto *up = Button(from, QStringLiteral("BtnUp"), QStringLiteral("Up"));
    up->setAccessibleName(QStringLiteral("Move property up"));
    auto *down = Button(from, QStringLiteral("BtnDown"), QStringLiteral("Down"));
    down->setAccessibleName(QStringLiteral("Move property down"));
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(del);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addStretch();
    right->addWidget(up);
    right->addWidget(down);
    right->addStretch();
    grid->addWidget(AvailablePropList, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addWidget(UsedPropList, 0, 2);
    grid->addLayout(right, 0, 3);
    bv->addWidget(from);

    auto *to = Named(new QGroupBox(QStringLiteral("Reference To:"), basic), QStringLiteral("gbTo"),
                     QStringLiteral("Reference To"));
    auto *toForm = new QFormLayout(to);
    // Both boxes are editable, so a class or key the server did not list can still be entered.
    ClassesList = Combo(toForm, QStringLiteral("ClassesList"), QStringLiteral("Class:"), {}, true);
    KeysList = Combo(toForm, QStringLiteral("KeysList"), QStringLiteral("Key:"), {}, true);
    bv->addWidget(to);
    Tabs->addTab(basic, QStringLiteral("Basic"));

    auto *sql = new QWidget(Tabs);
    auto *sqlForm = new QFormLayout(sql);
    SQLNameEdit = Edit(sqlForm, QStringLiteral("SQLNameEdit"), QStringLiteral("SQL Name (optional):"));
    // The empty first entry lets the user go back to no action.
    const QStringList actions{QString(), QStringLiteral("cascade"), QStringLiteral("noaction"),
                              QStringLiteral("setdefault"), QStringLiteral("setnull")};
    OnDeleteBox =
        Combo(sqlForm, QStringLiteral("OnDeleteBox"), QStringLiteral("On Delete Action (optional):"), actions, true);
    OnUpdateBox =
        Combo(sqlForm, QStringLiteral("OnUpdateBox"), QStringLiteral("On Update Action (optional):"), actions, true);
    Tabs->addTab(sql, QStringLiteral("SQL"));

    DescriptionMemo = DescriptionTab(Tabs);
    // Sets OkButton and CancelButton, so it has to run before OkButton is connected below.
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("&Cancel")));
    // The size hint depends on the tabs and the button row, so the size is fixed after all of them
    // are in place, and never below 480 by 420.
    setFixedSize(sizeHint().expandedTo(QSize(480, 420)));

    AcceptWhen(this, OkButton, [this] { return Button1Click(); });
    connect(add, &QPushButton::clicked, this, &TForeignKeyEdit::BtnAddClick);
    connect(del, &QPushButton::clicked, this, &TForeignKeyEdit::BtnDelClick);
    connect(up, &QPushButton::clicked, this, &TForeignKeyEdit::BtnUpClick);
    connect(down, &QPushButton::clicked, this, &TForeignKeyEdit::BtnDownClick);
    // This signal comes for typing as well as for choosing from the list. An exception must not
    // escape into Qt's event loop, hence Guarded; its result is of no use here.
    connect(ClassesList, &QComboBox::editTextChanged, this, [this] {
        Guarded([this] {
            ClassesListChange();
            return true;
        });
    });
}

void TForeignKeyEdit::LoadForeignKey(TCacheClass *Class, const TForeignKey &Key,
                                     const QList<QByteArray> &ClassProperties)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A local object puts the cursor back on every way out, including an exception from a server
    // query.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FOwnerClass = Class;
    FOwnerClassName = Class ? Class->Name : QByteArray();
    // Clearing, filling and setting the text would each run ClassesListChange on half-loaded
    // controls. It is called once by hand further down instead.
    const QSignalBlocker block(ClassesList);
    ClassesList->clear();
    if (FQueries)
        ClassesList->addItems(U(FQueries->ReferenceClasses()));
    // The memo works with bare "\n"; Fields turns the line ends back into "\r\n".
    DescriptionMemo->setPlainText(U(Key.Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ForeignKeyNameEdit->setText(U(Key.Name));
    // Kept as loaded, whatever is typed later, so that the name check can take the key's earlier
    // name into account.
    FLoadedName = Key.Name;
    OnDeleteBox->setEditText(U(Key.OnDelete));
    OnUpdateBox->setEditText(U(Key.OnUpdate));
    QList<QByteArray> available, used;
    ForeignKeyPropertyLists(Key, ClassProperties, available, used);
    AvailablePropList->clear();
    AvailablePropList->addItems(U(available));
    UsedPropList->clear();
    UsedPropList->addItems(U(used));
    ClassesList->setEditText(U(Key.ReferencedClass));
    KeysList->clear();
    // Must come before ClassesListChange, which reads the key from this box and decides whether it
    // stays.
    KeysList->setEditText(U(Key.ReferencedKey));
    ClassesListChange();
    SQLNameEdit->setText(U(Key.SqlName));
    Tabs->setCurrentIndex(0);
}

void TForeignKeyEdit::ClassesListChange()
{
    // Keys are asked for a class the server listed, once each; a half-typed name asks nothing.
    // A class whose keys are unknown (not listed, or no server) keeps the key as typed.
    const QString cls = ClassesList->currentText().trimmed();
    // An exact match, case included: typing "Sample.Per" on the way to "Sample.Person" sends no
    // query unless a class of that name is listed too.
    const bool known = FQueries && ClassesList->findText(cls, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    const QStringList keys = known ? U(FQueries->KeysOf(S(cls))) : QStringList();
    // Read before clear(), which empties the edit text as well.
    const QString key = KeysList->currentText();
    KeysList->clear();
    KeysList->addItems(keys);
    // With the keys "PK" and "CodeIdx", a key "PK" stays while "Old" is emptied. Setting the text
    // also undoes the automatic choice of the first key added, so no key is taken that the user
    // did not pick.
    KeysList->setEditText(!known || keys.contains(key) ? key : QString());
}

namespace {

void Move(QListWidget *from, QListWidget *to)
{
    QListWidgetItem *item = from->currentItem();
    // A list can have a current item that is not selected; without a visible selection nothing
    // moves.
    if (!item || !item->isSelected())
        return;
    // takeItem gives up ownership, so the old item is deleted here once its text has been copied.
    // The new one goes to the end, which makes the order of adding the key order.
    to->addItem(from->takeItem(from->row(item))->text());
    delete item;
}

void Swap(QListWidget *list, int delta)
{
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    const int row = list->row(item);
    // The first row cannot go up nor the last one down; the click is ignored.
    if (row + delta < 0 || row + delta >= list->count())
        return;
    // The item is taken out before the insertion, so the target index counts the shortened list.
    // Moving B down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    list->insertItem(row + delta, list->takeItem(row));
    // The selection follows the moved item, so repeated clicks carry the same property further.
    list->setCurrentRow(row + delta);
}

} // namespace

void TForeignKeyEdit::BtnAddClick() { Move(AvailablePropList, UsedPropList); }
// A property given back goes to the end of the available list, not to its former place.
void TForeignKeyEdit::BtnDelClick() { Move(UsedPropList, AvailablePropList); }
void TForeignKeyEdit::BtnUpClick() { Swap(UsedPropList, -1); }
void TForeignKeyEdit::BtnDownClick() { Swap(UsedPropList, 1); }

// Converts every control's text and throws when one cannot be converted, so callers get a full set
// or nothing. Nothing is trimmed yet.
TForeignKeyFields TForeignKeyEdit::Fields() const
{
    TForeignKeyFields f;
    f.Name = S(ForeignKeyNameEdit->text());
    f.Description = S(DescriptionMemo->toPlainText().replace('\n', QStringLiteral("\r\n")));
    f.OnDelete = S(OnDeleteBox->currentText());
    f.OnUpdate = S(OnUpdateBox->currentText());
    // Row order is key order, so the list is read from top to bottom.
    for (int i = 0; i < UsedPropList->count(); ++i)
        f.UsedProperties.append(S(UsedPropList->item(i)->text()));
    f.ReferencedClass = S(ClassesList->currentText());
    f.ReferencedKey = S(KeysList->currentText());
    f.SqlName = S(SQLNameEdit->text());
    return f;
}

// The leading "::" is needed because this method hides the free function of the same name. The
// controls are read anew, so the record gets their text as of this call.
void TForeignKeyEdit::StoreForeignKey(TForeignKey &Key) const { ::StoreForeignKey(Fields(), Key); }

// Runs under Guarded through AcceptWhen, so a text refused in Fields is reported there and the
// dialog stays open. Each failed check shows its own message before answering false.
bool TForeignKeyEdit::Button1Click()
{
    const TForeignKeyFields f = Fields();
    // Without an owner class there is nothing to compare the name with, and only the missing parts
    // are checked. The class is used long after loading, so it must still exist when OK is
    // pressed.
    if (FOwnerClass) {
        // Compared trimmed, since the name is also stored trimmed; "FK1 " must not slip past an
        // existing "FK1".
        const QString clash = ForeignKeyNameClash(*FOwnerClass, FLoadedName, f.Name.trimmed(), FindClass);
        if (!clash.isEmpty()) {
            ShowMessageDialog(clash, QMessageBox::Ok, TMsgDlgType::mtError);
            return false;
        }
    }
    const QString missing = ForeignKeyMissingPart(f);
    if (!missing.isEmpty()) {
        ShowInfo(missing);
        return false;
    }
    return true;
}
