/*
 * Mirrors the designer's form and selection in a combo box and passes the user's choice back to
 * the designer. A design change rebuilds the entries, a selection change only moves the current
 * one. Each entry carries the bare component name as its data, and lookups go by that, not by the
 * text shown.
 */
#include "formdesign/view/componentlist.h"

#include "formdesign/designerhost.h"

#include <functional>

TComponentList::TComponentList(TDesignerHost &host, QWidget *parent) : QComboBox(parent), FHost(host)
{
    setObjectName(QStringLiteral("ComponentList"));
    setAccessibleName(QStringLiteral("Components"));
    setToolTip(QStringLiteral("Components"));
    connect(&host, &TDesignerHost::DesignChanged, this, &TComponentList::Fill);
    connect(&host, &TDesignerHost::SelectionChanged, this, &TComponentList::FollowSelection);
    // This signal comes only from the user's choice, not from setCurrentIndex, so following the
    // selection does not select again.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!FFilling && index >= 0)
            FHost.Select({itemData(index).toByteArray()});
    });
    Fill();
}

QByteArrayList TComponentList::Names() const
{
    QByteArrayList names;
    for (int i = 0; i < count(); ++i)
        names << itemData(i).toByteArray();
    return names;
}

void TComponentList::Fill()
{
    FFilling = true;
    clear();
    std::function<void(const TFormObject &)> add = [&](const TFormObject &o) {
        // An unnamed object gets no entry, but its children are still visited.
        if (!o.Name.isEmpty())
            addItem(QString::fromLatin1(o.Name + ": " + o.ClassName), o.Name);
        for (const TFormObject &child : o.Children)
            add(child);
    };
    add(FHost.Form());
    FFilling = false;
    FollowSelection();
}

void TComponentList::FollowSelection()
{
    const QByteArrayList selection = FHost.Selection();
    FFilling = true;
    // With no component or several selected, no entry is current.
    setCurrentIndex(selection.size() == 1 ? findData(selection.first()) : -1);
    FFilling = false;
}
