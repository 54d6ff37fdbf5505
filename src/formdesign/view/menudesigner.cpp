/*
 * Builds a dialog that shows one menu's items as a tree and turns button clicks and caption edits
 * into calls on the design host. The tree holds no design data of its own: each row carries its
 * component's name, and actions look that name up again through Current. Changes go through Apply
 * to the host, whose DesignChanged signal brings Fill back to rebuild the rows. FFilling is set
 * during that rebuild, so replacing rows is not mistaken for the user choosing one.
 */
#include "formdesign/view/menudesigner.h"

#include "formdesign/designerhost.h"
#include "formdesign/propertyvalues.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both class names count as menu items when a design is read, while AddItem creates new ones as
// CMenuItem.
bool IsMenuItem(const TFormObject &o) { return o.ClassName == "CMenuItem" || o.ClassName == "TMenuItem"; }

} // namespace

TMenuDesigner::TMenuDesigner(TDesignerHost &host, const QByteArray &menuName, QWidget *parent)
    : QDialog(parent), FHost(host), FMenu(menuName)
{
    setObjectName(QStringLiteral("MenuDesigner"));
    setWindowTitle(QStringLiteral("Menu Designer - %1").arg(QString::fromLatin1(menuName)));
    auto *layout = new QVBoxLayout(this);
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("MenuItems"));
    FTree->setAccessibleName(QStringLiteral("Menu items"));
    FTree->setHeaderHidden(true);
    layout->addWidget(FTree, 1);

    auto *form = new QFormLayout;
    FCaption = new QLineEdit(this);
    FCaption->setObjectName(QStringLiteral("edCaption"));
    FCaption->setAccessibleName(QStringLiteral("Caption"));
    form->addRow(QStringLiteral("&Caption:"), FCaption);
    layout->addLayout(form);

    auto *row = new QHBoxLayout;
    const auto button = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // The accessible name drops the shortcut mark, so "Create &Submenu" is announced as
        // "Create Submenu".
        b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        b->setEnabled(!host.ReadOnly());
        // Return ends a caption; it must not press a button.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    FInsert = button(QStringLiteral("&Insert"), QStringLiteral("btnInsert"));
    FSubmenu = button(QStringLiteral("Create &Submenu"), QStringLiteral("btnSubmenu"));
    FDelete = button(QStringLiteral("&Delete"), QStringLiteral("btnDelete"));
    layout->addLayout(row);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(close);
    FCaption->setReadOnly(host.ReadOnly());

    connect(FInsert, &QPushButton::clicked, this, [this] { AddItem(false); });
    connect(FSubmenu, &QPushButton::clicked, this, [this] { AddItem(true); });
    connect(FDelete, &QPushButton::clicked, this, [this] {
        // The name is copied out before the change, because a deletion that signals DesignChanged
        // rebuilds the tree and destroys the current row.
        const QByteArray name = Current();
        if (!name.isEmpty())
            Apply([&] { FHost.DeleteComponents({name}); });
    });
    // editingFinished comes on Return and also when the field loses focus, so text equal to the
    // stored caption must end here without making an edit. An item without a Caption property
    // compares as empty text.
    connect(FCaption, &QLineEdit::editingFinished, this, [this] {
        const QByteArray name = Current();
        const TFormObject *item = FHost.Component(name);
        if (!item || FHost.ReadOnly())
            return;
        const TFormProperty *caption = item->Property("Caption");
        if ((caption ? InspectorText(caption->Value) : QString()) == FCaption->text())
            return;
        Apply([&] {
            const auto info = TFormClassRegistry::Instance().FindProperty(item->ClassName, "Caption");
            FHost.SetProperty({name}, "Caption", ParseInspectorValue(*info, FCaption->text(), TFormClassRegistry::Instance()));
        });
    });
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this] {
        // Rows are removed and added during Fill, which moves the current row; reacting to that
        // would change the form's selection.
        if (FFilling)
            return;
        const QByteArray name = Current();
        const TFormObject *item = FHost.Component(name);
        const TFormProperty *caption = item ? item->Property("Caption") : nullptr;
        // Setting the text from code does not emit editingFinished, so showing a caption cannot
        // write it back.
        FCaption->setText(caption ? InspectorText(caption->Value) : QString());
        if (!name.isEmpty())
            FHost.Select({name});
    });
    connect(&host, &TDesignerHost::DesignChanged, this, &TMenuDesigner::Fill);
    Fill();
}

QByteArray TMenuDesigner::Current() const
{
    QTreeWidgetItem *item = FTree->currentItem();
    return item ? item->data(0, Qt::UserRole).toByteArray() : QByteArray();
}

// Rebuilds the tree from the design and chooses the same item again by name, since the old row
// objects are gone after clear. The name must therefore be read first.
void TMenuDesigner::Fill()
{
    const QByteArray current = Current();
    FFilling = true;
    FTree->clear();
    QTreeWidgetItem *select = nullptr;
    std::function<void(const TFormObject &, QTreeWidgetItem *)> add = [&](const TFormObject &o, QTreeWidgetItem *parent) {
        for (const TFormObject &child : o.Children) {
            // A child that is no menu item is left out together with everything below it.
            if (!IsMenuItem(child))
                continue;
            const TFormProperty *caption = child.Property("Caption");
            QString text = caption ? InspectorText(caption->Value) : QString();
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
            // An item without caption text shows its component name, so its row is never blank for
            // a named item.
            item->setText(0, text.isEmpty() ? QString::fromLatin1(child.Name) : text);
            item->setData(0, Qt::UserRole, child.Name);
            if (child.Name == current)
                select = item;
            add(child, item);
        }
    };
    if (const TFormObject *menu = FHost.Component(FMenu))
        add(*menu, nullptr);
    FTree->expandAll();
    // When the former item no longer exists, select is null and no row is current; the next
    // insertion then goes directly into the menu.
    FTree->setCurrentItem(select);
    FFilling = false;
}

// Chooses the parent of the new item. With item B chosen under A, Insert uses A and Create Submenu
// uses B; with a top-level item chosen, Insert uses the menu itself, as both buttons do when
// nothing is chosen.
void TMenuDesigner::AddItem(bool below)
{
    QByteArray parent = FMenu;
    if (QTreeWidgetItem *item = FTree->currentItem()) {
        if (below)
            parent = item->data(0, Qt::UserRole).toByteArray();
        else if (item->parent())
            parent = item->parent()->data(0, Qt::UserRole).toByteArray();
    }
    Apply([&] {
        const QByteArray name = FHost.InsertComponent("CMenuItem", parent, {});
        // The search relies on Fill having run through DesignChanged during the insertion, so that
        // the new row exists. FFilling is false again by now, so making the row current also loads
        // its caption and selects it on the form.
        for (QTreeWidgetItemIterator it(FTree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toByteArray() == name)
                FTree->setCurrentItem(*it);
    });
    FCaption->setFocus();
}

// Runs a change and ends both expected kinds of failure here; other exceptions pass on. The caller
// is not told whether the change took place, so AddItem moves the focus to the caption either way.
void TMenuDesigner::Apply(const std::function<void()> &change)
{
    try {
        change();
    } catch (const EDesignChangeRefused &) {
        // The user heard why already.
    } catch (const ETolvanUserError &e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}
