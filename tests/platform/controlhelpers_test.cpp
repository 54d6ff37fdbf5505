/*
 * Checks the widget helpers: enabling and read-only switching over mixed object lists, list views
 * copied as text, opening of addresses and files, focus lookup, bitmap loading and the naming of
 * combo box fields. The tests work on real widgets, so a QApplication must exist before they run.
 * Clipboard, URL handlers and application object are shared by the whole process: the URL test
 * takes its handlers off again, while the combo box namer stays installed on qApp.
 */
#include "platform/gui/controlhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(ControlHelpers, EnabledStopsAtFirstObjectWithoutTheProperty)
{
    QLineEdit first, third;
    QObject plain;
    // The null entry is skipped, but the plain QObject has no enabled property and ends the walk,
    // so the third control keeps its state.
    SetControlsEnabled({nullptr, &first, &plain, &third}, false);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_TRUE(third.isEnabled());
    SetControlsEnabled({&first, &third}, false);
    EXPECT_FALSE(third.isEnabled());
    SetControlsEnabled({&first, nullptr, &third}, true);
    EXPECT_TRUE(first.isEnabled());
    EXPECT_TRUE(third.isEnabled());
}

TEST(ControlHelpers, ReadOnlyFallsBackToEnabled)
{
    QLineEdit edit;
    QPushButton button;
    QObject plain;
    // A line edit has a readOnly property and stays enabled; a button has none and is disabled
    // instead. Unlike SetControlsEnabled, this walk goes on past the plain object.
    SetControlsReadOnly({&edit, nullptr, &plain, &button}, true);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_FALSE(button.isEnabled()); // reached past the object without either property
    SetControlsReadOnly({&edit, &button}, false);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_TRUE(button.isEnabled());
}

TEST(ControlHelpers, ListViewsCopyAsTabbedRows)
{
    QTreeWidget tree;
    tree.setColumnCount(3);
    new QTreeWidgetItem(&tree, QStringList{"10:01", "USER", "started"});
    new QTreeWidgetItem(&tree, QStringList{"10:02", "", "stopped"});
    // A tab follows each cell, the last one too, and each row ends in CRLF. The empty cell of the
    // second row therefore shows as two tabs in a row.
    EXPECT_EQ(ListViewText(&tree), "10:01\tUSER\tstarted\t\r\n10:02\t\tstopped\t\r\n");

    QTableWidget table(2, 2);
    table.setItem(0, 0, new QTableWidgetItem("a"));
    table.setItem(0, 1, new QTableWidgetItem("b"));
    table.setItem(1, 1, new QTableWidgetItem("d")); // (1,0) has no item
    // A cell without an item counts as empty text and keeps its tab, so the columns stay aligned.
    EXPECT_EQ(ListViewText(&table), "a\tb\t\r\n\td\t\r\n");

    CopyListViewToClipboard(&tree);
    EXPECT_EQ(QApplication::clipboard()->text(), ListViewText(&tree));
    QTreeWidget empty;
    // The clipboard still holds the rows of the other tree here, so an empty view must overwrite
    // them rather than leave them.
    CopyListViewToClipboard(&empty);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

// Receives what ShellOpen hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this method by its name at run time, so it has to be a slot called
    // "open".
    void open(const QUrl &url) { opened << url; }
};

TEST(ControlHelpers, ShellOpenTakesWebAddressesAndFilesOnly)
{
    QTemporaryFile file;
    // The file gets its name and exists on disk only once it is opened; the cases below need both.
    ASSERT_TRUE(file.open());
    const struct
    {
        QString target;
        QUrl expected;
    } cases[] = {
        {"http://localhost:57772/csp/user/menu.csp", QUrl("http://localhost:57772/csp/user/menu.csp")},
        {"  https://example.org/a?b=1  ", QUrl("https://example.org/a?b=1")},
        {file.fileName(), QUrl::fromLocalFile(file.fileName())},
        {QUrl::fromLocalFile(file.fileName()).toString(), QUrl::fromLocalFile(file.fileName())},
        {"/no/such/file.txt", QUrl()},
        {"file:///no/such/file.txt", QUrl()},
        {"notepad.exe c:\\autoexec.bat", QUrl()},
        {"ftp://example.org/file", QUrl()},
        {"javascript:alert(1)", QUrl()},
        {"http:///nohost", QUrl()},
        {"", QUrl()},
    };
    // An empty QUrl means the target is refused. Blanks around an address are trimmed, a web
    // address needs a host, and a file must exist whether given as a path or as a file URL.
    for (const auto &c : cases)
        EXPECT_EQ(ShellOpenUrl(c.target), c.expected) << c.target.toStdString();

    UrlCatcher catcher;
    // ftp is caught as well, so an address that should be refused would show up in the catcher
    // instead of reaching the desktop.
    for (const char *scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    EXPECT_TRUE(ShellOpen("https://example.org/docs"));
    EXPECT_FALSE(ShellOpen("ftp://example.org/file"));
    EXPECT_TRUE(ShellOpen(file.fileName()));
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("https://example.org/docs"), QUrl::fromLocalFile(file.fileName())}));
    for (const char *scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST(ControlHelpers, FocusedControlAndResourceBitmaps)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    // Keyboard focus lands only in the active window, so the window is shown and activated before
    // the edit asks for it.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(GetFocusedControl(), edit);

    EXPECT_TRUE(LoadResourceBitmap("no-such-bitmap").isNull());
    // A full resource path is taken as it is (here one of Qt's own images).
    const QString path = ":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png";
    const QPixmap qtOwn = LoadResourceBitmap(path);
    ASSERT_FALSE(qtOwn.isNull());
    // A pixmap may hold its pixels in another format than the image file, and images of different
    // formats compare unequal, hence the conversion.
    EXPECT_EQ(qtOwn.toImage(), QImage(path).convertToFormat(qtOwn.toImage().format()));
}

} // namespace

#include "controlhelpers_test.moc"

TEST(ControlHelpers, ComboBoxTextFieldsTakeTheBoxName)
{
    TComboEditNamer::Install(qApp);
    TComboEditNamer::Install(qApp); // once is enough
    EXPECT_EQ(qApp->findChildren<TComboEditNamer *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const struct
    {
        QString name;
        bool editable;
    } boxes[] = {{QStringLiteral("Class filter"), true}, {QStringLiteral("Reference"), true}, {QString(), true}};
    QList<QComboBox *> made;
    for (const auto &b : boxes) {
        auto *box = new QComboBox;
        // lineEdit() is null for a box that is not editable, so the checks below rely on this flag
        // being true in each row.
        box->setEditable(b.editable);
        box->setAccessibleName(b.name);
        layout->addWidget(box);
        made << box;
    }
    window.show();
    for (int i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->lineEdit()->accessibleName(), boxes[i].name) << i;
    // A box named later passes its name on when it is shown again.
    window.hide();
    // This box had no name when first shown, so its text field had none either.
    made[2]->setAccessibleName(QStringLiteral("Labels"));
    window.show();
    EXPECT_EQ(made[2]->lineEdit()->accessibleName(), QStringLiteral("Labels"));
}
