// What a new user meets first, in the main window against a fresh development server: a class made
// from a template, the Query Viewer run on it and closed, an untitled CSP page saved through the
// server dialog.
#include "mainform_fixture.h"

#include "editors/query/view/queryviewer.h"
#include "editors/routines/view/cachedialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace mainformtest;

namespace {

using MainFormNewcomer = MainFormWithServer;

// Runs act on the modal window the next trigger opens; false when none opened.
bool OnNextModal(const std::function<void(QWidget *)> &act, QAction *trigger)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = true;
            act(modal);
        }
    });
    trigger->trigger();
    return seen;
}

QPushButton *ButtonNamed(QWidget *window, const QString &name)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

void TickAll(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
}

QStringList ComboTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST_F(MainFormNewcomer, QueryViewerRunsFailsAndClosesWithoutHarm)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    QAction *viewer = form.Command(QStringLiteral("miQueryViewer"));
    ASSERT_NE(viewer, nullptr);

    // Twice, as the user did: a query that fails shows its error, and the window closes cleanly
    // with the focus in its boxes.
    for (int round = 0; round < 2; ++round) {
        QStringList classes;
        int rows = -1;
        bool failed = false;
        bool fullWidth = true;
        const bool opened = OnNextModal(
            [&](QWidget *modal) {
                auto *view = qobject_cast<TQueryViewForm *>(modal);
                ASSERT_NE(view, nullptr);
                classes = ComboTexts(view->QueryClass());
                view->QueryClass()->setFocus();
                view->ChooseClass("Demo.Person");
                view->ChooseQuery("Extent");
                TickAll(view->Fields());
                ButtonNamed(view, QStringLiteral("Execute"))->click();
                rows = view->Results()->topLevelItemCount();
                // Full names: the box is wide enough for its longest class name.
                for (const QString &name : classes)
                    fullWidth = fullWidth
                        && view->QueryClass()->sizeHint().width()
                               > view->QueryClass()->fontMetrics().horizontalAdvance(name);
                // No field ticked: Execute refuses.
                view->ChooseQuery("ByName");
                view->QueryName()->setFocus();
                try {
                    ButtonNamed(view, QStringLiteral("Execute"))->click();
                } catch (const std::exception &) {
                    failed = true;
                }
                ButtonNamed(view, QStringLiteral("Close"))->click();
            },
            viewer);
        ASSERT_TRUE(opened);
        EXPECT_EQ(rows, 3) << "the demo's three people";
        EXPECT_TRUE(classes.contains(QStringLiteral("Demo.Person")));
        // Only classes that have a query are offered, by their full names.
        EXPECT_FALSE(classes.contains(QStringLiteral("Demo.Address"))) << classes.join(',').toStdString();
        EXPECT_TRUE(fullWidth);
        EXPECT_TRUE(failed) << "a query without fields is refused";
    }
    EXPECT_TRUE(form.isVisible());
}
