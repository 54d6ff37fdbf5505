#pragma once

// A main window against the development server with the project area's pick lists answered from
// a list of names, and the helpers the project tests share: commands run as the menu runs them
// and nodes of the project tree found and selected by caption.

#include "mainform_fixture.h"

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

class MainFormProjectFixture : public MainFormWithServer
{
protected:
    // The window's pick-list dialogs choose the rows named in picks; none there cancels.
    void AnswerPickLists(TMainForm &form)
    {
        form.RunDialog = [this](QDialog *dialog) {
            dialog->show();
            auto *list = dialog->findChild<QListWidget *>();
            list->clearSelection();
            bool any = false;
            for (const QString &name : picks)
                for (QListWidgetItem *item : list->findItems(name, Qt::MatchExactly)) {
                    item->setSelected(true);
                    list->setCurrentItem(item);
                    any = true;
                }
            dialog->hide();
            return any ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }

    static QTreeWidget *Tree(TMainForm &form) { return form.findChild<QTreeWidget *>(QStringLiteral("treeProject")); }

    // Triggers a command as the menu does, after checking that it is offered.
    static void Run(TMainForm &form, const char *name)
    {
        form.UpdateCommands();
        QAction *action = form.Command(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name << " on " << form.Navigator()->currentWidget()->objectName().toStdString();
        action->trigger();
    }

    static void SelectNode(TMainForm &form, const QString &caption)
    {
        QTreeWidgetItem *item = FindItem(Tree(form)->topLevelItem(0), caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        Tree(form)->setCurrentItem(item);
    }

    QStringList picks;
};

} // namespace mainformtest
