#pragma once

// A main window against the development server with the project area's pick lists answered from
// a list of names, and the helpers the project tests share: commands run as the menu runs them
// and nodes of the project tree found and selected by caption.

#include "mainform_fixture.h"

#include "editors/routines/view/cachedialog.h"

#include "projects/view/projecttreeview.h"

#include <QDialog>
#include <QListWidget>
#include <QTreeWidget>

namespace mainformtest {

inline QTreeWidgetItem *FindItem(QTreeWidgetItem *item, const QString &caption)
{
    if (item->text(0) == caption)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = FindItem(item->child(i), caption))
            return found;
    return nullptr;
}

// The tree as lines "<indent><caption> <kind>/<image>".
inline void DumpItem(const QTreeWidgetItem *item, int depth, QStringList &lines)
{
    lines << QString(depth * 2, ' ') + item->text(0) + ' ' + item->data(0, TProjectTreeView::KindRole).toString() + '/'
            + item->data(0, TProjectTreeView::ImageRole).toString();
    for (int i = 0; i < item->childCount(); ++i)
        DumpItem(item->child(i), depth + 1, lines);
}

inline std::string Dump(const QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        DumpItem(tree->topLevelItem(i), 0, lines);
    return lines.join('\n').toStdString();
}

// Triggers a command as the menu does, after checking that it is offered.
inline void RunCommand(TMainForm &form, TCommandId name)
{
    form.UpdateCommands();
    QAction *action = form.Command(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name << " on " << Navigator(form)->currentWidget()->objectName().toStdString();
    action->trigger();
}

class MainFormProjectFixture : public MainFormWithServer
{
protected:
    // The window's pick-list dialogs choose the rows named in picks; none there cancels. Other
    // windows are left to the test's own scripts.
    void AnswerPickLists(TMainForm &)
    {
        pickScript = std::make_unique<TModalScript>(TModalScript::TEvery{}, [this](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            auto *list = modal->findChild<QListWidget *>();
            if (!dialog || !list || qobject_cast<TCacheDialogForm *>(modal))
                return;
            list->clearSelection();
            bool any = false;
            for (const QString &name : picks)
                for (QListWidgetItem *item : list->findItems(name, Qt::MatchExactly)) {
                    item->setSelected(true);
                    list->setCurrentItem(item);
                    any = true;
                }
            any ? dialog->accept() : dialog->reject();
        });
    }
    std::unique_ptr<TModalScript> pickScript;

    static QTreeWidget *Tree(TMainForm &form) { return form.findChild<QTreeWidget *>(QStringLiteral("treeProject")); }

    static void Run(TMainForm &form, TCommandId name) { RunCommand(form, name); }

    static void SelectNode(TMainForm &form, const QString &caption)
    {
        QTreeWidgetItem *item = FindItem(Tree(form)->topLevelItem(0), caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        Tree(form)->setCurrentItem(item);
    }

    QStringList picks;
};

} // namespace mainformtest
