/*
 * Keeps a column of radio buttons whose ids in the button group equal their positions, so an index
 * serves directly as the id for lookup, selection and change reports.
 */
#include "platform/gui/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), FGroup(new QButtonGroup(this)), FLayout(new QVBoxLayout(this))
{
    FGroup->setExclusive(true);
    // A change toggles two buttons, the old one off and the new one on; only the one switched on
    // is reported, so clearing the selection emits nothing.
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit ItemIndexChanged(id);
    });
    SetItems(items);
}

void TRadioGroup::SetItems(const QStringList &items)
{
    const auto old = FGroup->buttons();
    for (QAbstractButton *b : old) {
        FGroup->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        FGroup->addButton(b, i);
        FLayout->addWidget(b);
    }
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (int i = 0; i < Count(); ++i)
        items << Button(i)->text();
    return items;
}

int TRadioGroup::Count() const { return int(FGroup->buttons().size()); }

QRadioButton *TRadioGroup::Button(int index) const { return qobject_cast<QRadioButton *>(FGroup->button(index)); }

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // No valid index: leave no button checked.
    if (QAbstractButton *checked = FGroup->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}
