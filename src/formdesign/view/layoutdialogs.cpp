/*
 * Modal dialogs that collect layout choices for a form under design and hand them to its design
 * document. A constructor only builds the controls, and OK or Cancel only closes the dialog, so
 * the caller has to call Apply afterwards for anything to change. Apply passes on the document's
 * bool result. The align and size dialogs work on the designer's selection at the time of Apply,
 * while the order dialogs fill a list at construction and write that list back.
 */
#include "formdesign/view/layoutdialogs.h"

#include "formdesign/formdesigner.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A group box of exclusive choices, ids in order; the first is checked.
QButtonGroup *Choices(QWidget *dialog, QLayout *into, const QString &title, const QStringList &captions)
{
    auto *box = new QGroupBox(title, dialog);
    // The ampersand marks a shortcut key and would be noise in an accessible name. The copy is
    // needed because remove() changes the string in place.
    box->setAccessibleName(QString(title).remove(QLatin1Char('&')));
    auto *layout = new QVBoxLayout(box);
    // Owned by the dialog, so the returned pointer stays valid for as long as the dialog lives.
    auto *group = new QButtonGroup(dialog);
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i], box);
        button->setAccessibleName(box->accessibleName() + QLatin1Char(' ') + QString(captions[i]).remove(QLatin1Char('&')));
        // The explicit id is the caption's index, which callers cast straight to an enum.
        // Reordering captions therefore changes the meaning of a choice.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // Needs at least one caption. With a button checked from the start, checkedId() does not
    // return -1.
    group->button(0)->setChecked(true);
    into->addWidget(box);
    return group;
}

void AddButtons(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The selection without the form itself, since align and size are meant for the controls on it.
// The result is empty when only the form is selected.
QByteArrayList Chosen(const TFormDesigner &designer)
{
    QByteArrayList names = designer.Selection();
    names.removeAll(designer.Form().Name);
    return names;
}

} // namespace

// ---------------------------------------------------------------- align

TAlignDialog::TAlignDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AlignDialog"));
    setWindowTitle(QStringLiteral("Alignment"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    // The captions must stay in the order of THorzAlign's values: "&Right sides" has id 3, so
    // Horizontal() returns THorzAlign(3).
    FHorizontal = Choices(this, row, QStringLiteral("Horizontal"),
                          {QStringLiteral("&No change"), QStringLiteral("&Left sides"), QStringLiteral("&Centers"),
                           QStringLiteral("&Right sides"), QStringLiteral("&Space equally"),
                           QStringLiteral("C&enter in window")});
    FVertical = Choices(this, row, QStringLiteral("Vertical"),
                        {QStringLiteral("No &change"), QStringLiteral("&Tops"), QStringLiteral("C&enters"),
                         QStringLiteral("&Bottoms"), QStringLiteral("S&pace equally"),
                         QStringLiteral("Center &in window")});
    layout->addLayout(row);
    AddButtons(this, layout);
}

TDesignDocument::THorzAlign TAlignDialog::Horizontal() const { return TDesignDocument::THorzAlign(FHorizontal->checkedId()); }
TDesignDocument::TVertAlign TAlignDialog::Vertical() const { return TDesignDocument::TVertAlign(FVertical->checkedId()); }
// The value must match one of the ids 0 to 5, because button() returns null for an unknown id.
void TAlignDialog::SetHorizontal(TDesignDocument::THorzAlign value) { FHorizontal->button(int(value))->setChecked(true); }
void TAlignDialog::SetVertical(TDesignDocument::TVertAlign value) { FVertical->button(int(value))->setChecked(true); }

bool TAlignDialog::Apply(TFormDesigner &designer) const
{
    return designer.Document()->Align(Chosen(designer), Horizontal(), Vertical());
}

// ---------------------------------------------------------------- size

TSizeDialog::TSizeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SizeDialog"));
    setWindowTitle(QStringLiteral("Size"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    // Takes the member pointers by reference, so one call builds a column and also sets the fields
    // that Apply reads later.
    const auto side = [&](const QString &title, QButtonGroup *&mode, QSpinBox *&value) {
        auto *column = new QVBoxLayout;
        // The last choice is the title with a colon, such as "Width:" with id 3, and acts as the
        // label of the spin box placed below it.
        mode = Choices(this, column, title,
                       {QStringLiteral("&No change"), QStringLiteral("&Shrink to smallest"),
                        QStringLiteral("&Grow to largest"), title + QStringLiteral(":")});
        value = new QSpinBox(this);
        // Replaces the default range of 0 to 99. Values set later are clamped to it, so 40000
        // becomes 32767.
        value->setRange(0, 32767);
        value->setAccessibleName(title);
        column->addWidget(value);
        row->addLayout(column);
    };
    side(QStringLiteral("Width"), FWidthMode, FWidth);
    side(QStringLiteral("Height"), FHeightMode, FHeight);
    layout->addLayout(row);
    AddButtons(this, layout);
}

// Mode and number are set independently; the number stays in the box even when the mode is not the
// one that names a size.
void TSizeDialog::SetWidth(TDesignDocument::TSizeMode mode, int value)
{
    FWidthMode->button(int(mode))->setChecked(true);
    FWidth->setValue(value);
}

void TSizeDialog::SetHeight(TDesignDocument::TSizeMode mode, int value)
{
    FHeightMode->button(int(mode))->setChecked(true);
    FHeight->setValue(value);
}

bool TSizeDialog::Apply(TFormDesigner &designer) const
{
    return designer.Document()->Size(Chosen(designer), TDesignDocument::TSizeMode(FWidthMode->checkedId()),
                                      FWidth->value(), TDesignDocument::TSizeMode(FHeightMode->checkedId()),
                                      FHeight->value());
}

// ---------------------------------------------------------------- scale

TScaleDialog::TScaleDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScaleDialog"));
    setWindowTitle(QStringLiteral("Scale"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Scaling factor (%):"), this);
    FFactor = new QSpinBox(this);
    FFactor->setRange(25, 400);
    // Must follow setRange: under the default maximum of 99 this would be clamped to 99, and an
    // untouched dialog would then scale the form.
    FFactor->setValue(100);
    FFactor->setAccessibleName(QStringLiteral("Scaling factor"));
    // Lets the label's shortcut key move the focus to the spin box.
    label->setBuddy(FFactor);
    layout->addWidget(label);
    layout->addWidget(FFactor);
    AddButtons(this, layout);
}

bool TScaleDialog::Apply(TFormDesigner &designer) const
{
    // At 100 the document is not called and the result is false; at 150 it is Scale(150) that
    // decides the result.
    return FFactor->value() != 100 && designer.Document()->Scale(FFactor->value());
}

// ---------------------------------------------------------------- order lists

TOrderDialog::TOrderDialog(const QString &title, const QString &listName, const QByteArrayList &names,
                           QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    FList = new QListWidget(this);
    FList->setAccessibleName(listName);
    for (const QByteArray &name : names)
        FList->addItem(QString::fromLatin1(name));
    // With an empty list there is no current row, and MoveCurrent then does nothing.
    FList->setCurrentRow(0);
    row->addWidget(FList);
    auto *buttons = new QVBoxLayout;
    for (const auto &[caption, step] : {std::pair{QStringLiteral("&Up"), -1}, std::pair{QStringLiteral("&Down"), 1}}) {
        auto *button = new QPushButton(caption, this);
        button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        // The step is copied into the lambda because the click comes long after the loop variable
        // is gone.
        connect(button, &QPushButton::clicked, this, [this, s = step] { MoveCurrent(s); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row);
    AddButtons(this, layout);
}

// Reads the names back from the item texts, top to bottom. Latin-1 maps every byte to one
// character, so names return unchanged from the conversion made in the constructor.
QByteArrayList TOrderDialog::Order() const
{
    QByteArrayList names;
    for (int i = 0; i < FList->count(); ++i)
        names << FList->item(i)->text().toLatin1();
    return names;
}

void TOrderDialog::MoveCurrent(int step)
{
    const int row = FList->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= FList->count())
        return;
    // The item is taken out before the insertion, so the target index refers to the shortened
    // list. Moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    FList->insertItem(to, FList->takeItem(row));
    // Keeps the moved item current, so repeated clicks carry the same item further.
    FList->setCurrentRow(to);
}

TCreationOrderDialog::TCreationOrderDialog(const TFormDesigner &designer, QWidget *parent)
    : TOrderDialog(QStringLiteral("Creation Order"), QStringLiteral("Non-visual components"),
                   designer.Document()->NonVisualNames(), parent)
{
    setObjectName(QStringLiteral("CreationOrderDialog"));
}

bool TCreationOrderDialog::Apply(TFormDesigner &designer) const
{
    return designer.Document()->SetCreationOrder(Order());
}

// Picks whose children are to be ordered, looking only at the first selected name. The form, a
// container or a name the document does not find is returned as is; another control gives its
// parent. An empty selection means the form.
QByteArray TTabOrderDialog::Container(const TFormDesigner &designer)
{
    const QByteArrayList selection = designer.Selection();
    const QByteArray first = selection.isEmpty() ? designer.Form().Name : selection.first();
    const TDesignDocument &document = *designer.Document();
    const TFormObject *o = document.Find(first);
    if (!o || first == designer.Form().Name || document.IsContainer(o->ClassName))
        return first;
    return document.ParentOf(first);
}

// The document takes an empty name for the form itself, hence the translation here and in Apply.
// Container() is called again for the base arguments because FContainer is not yet initialized
// when the base is constructed.
TTabOrderDialog::TTabOrderDialog(const TFormDesigner &designer, QWidget *parent)
    : TOrderDialog(QStringLiteral("Edit Tab Order"), QStringLiteral("Controls in tab order"),
                   designer.Document()->TabOrderNames(Container(designer) == designer.Form().Name
                                                          ? QByteArray()
                                                          : Container(designer)),
                   parent),
      FContainer(Container(designer))
{
    setObjectName(QStringLiteral("TabOrderDialog"));
}

bool TTabOrderDialog::Apply(TFormDesigner &designer) const
{
    // Uses the container remembered at construction, so a selection changed since then cannot send
    // this order to another container.
    return designer.Document()->SetTabOrder(FContainer == designer.Form().Name ? QByteArray() : FContainer, Order());
}
