/*
 * Keeps the whole state of the dialog in its two list widgets: the constructor fills them, the
 * buttons and double-clicks shift entries through Move, and Offered and Chosen read back what the
 * lists hold at that moment. Nothing is restored on Cancel, so a caller has to look at the
 * dialog's result before it uses Chosen.
 */
#include "platform/gui/duallistdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

QStringList Texts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Only the text is carried over, and it is appended at the end of the target, so moving a name
// there and back can change its place.
void Move(QListWidget *from, QListWidget *to, bool all)
{
    // The index advances only past an item that stays, since taking one shifts the rest down. With
    // A, B, C and A and C selected, A goes at 0, B is passed at 0, C goes at 1.
    for (int i = 0; i < from->count();) {
        if (all || from->item(i)->isSelected())
            to->addItem(from->takeItem(i)->text());
        else
            ++i;
    }
}

} // namespace

TDualListDialog::TDualListDialog(const QString &title, const QStringList &offered, const QStringList &chosen,
                                 QWidget *parent)
    : QDialog(parent), FOffered(new QListWidget(this)), FChosen(new QListWidget(this))
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("DualListDialog"));
    FOffered->setObjectName(QStringLiteral("OfferedList"));
    FChosen->setObjectName(QStringLiteral("ChosenList"));
    FOffered->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FChosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FOffered->addItems(offered);
    FChosen->addItems(chosen);

    auto *offeredLabel = new QLabel(tr("&Source:"), this);
    offeredLabel->setBuddy(FOffered);
    FOffered->setAccessibleName(tr("Source"));
    auto *chosenLabel = new QLabel(tr("&Destination:"), this);
    chosenLabel->setBuddy(FChosen);
    FChosen->setAccessibleName(tr("Destination"));

    auto *buttons = new QVBoxLayout;
    const struct
    {
        const char *text;
        const char *name;
        std::function<void()> run;
    } moves[] = {
        {">", "Include selected", [this] { MoveRight(); }},
        {">>", "Include all", [this] { MoveRight(true); }},
        {"<", "Exclude selected", [this] { MoveLeft(); }},
        {"<<", "Exclude all", [this] { MoveLeft(true); }},
    };
    buttons->addStretch();
    for (const auto &m : moves) {
        auto *button = new QPushButton(QString::fromLatin1(m.text), this);
        button->setAccessibleName(tr(m.name));
        button->setToolTip(tr(m.name));
        // connect stores its own copy of the function, so the local table may end with the
        // constructor.
        connect(button, &QPushButton::clicked, this, m.run);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    // The clicked item is not passed on: what moves is the selection, which an ordinary
    // double-click has just set to that item.
    connect(FOffered, &QListWidget::itemDoubleClicked, this, [this] { MoveRight(); });
    connect(FChosen, &QListWidget::itemDoubleClicked, this, [this] { MoveLeft(); });

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(offeredLabel, 0, 0);
    grid->addWidget(chosenLabel, 0, 2);
    grid->addWidget(FOffered, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(FChosen, 1, 2);
    grid->addWidget(box, 2, 0, 1, 3);
}

QStringList TDualListDialog::Offered() const { return Texts(FOffered); }
QStringList TDualListDialog::Chosen() const { return Texts(FChosen); }
void TDualListDialog::MoveRight(bool all) { Move(FOffered, FChosen, all); }
void TDualListDialog::MoveLeft(bool all) { Move(FChosen, FOffered, all); }
