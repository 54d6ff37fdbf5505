// The project page inside the main window, against the development server: pictures and icons
// added from files, previewed, saved and deleted; string tables per locale with Cyrillic texts
// through save and reopen; the main form, the forms created at start and the form classes.
#include "mainform_projectfixture.h"

#include "platform/codepage.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectoptionspage.h"
#include "projects/view/projecttreeview.h"
#include "support/picturebuilder.h"

#include "platform/gui/commandids.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace mainformtest;
using namespace testpictures;

namespace {

// A node as "<parent caption>/<caption> <kind>/<image>"; empty when there is none.
QString NodeOf(QTreeWidget *tree, const QString &caption)
{
    QTreeWidgetItem *item = tree->topLevelItemCount() ? FindItem(tree->topLevelItem(0), caption) : nullptr;
    if (!item)
        return {};
    return (item->parent() ? item->parent()->text(0) : QString()) + '/' + caption + ' '
        + item->data(0, TProjectTreeView::KindRole).toString() + '/'
        + item->data(0, TProjectTreeView::ImageRole).toString();
}

QStringList ListRows(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

QStringList TreeRows(const QTreeWidget *view)
{
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i)->text(0) + '|' + view->topLevelItem(i)->text(1);
    return rows;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the next modal dialog of the page: fill runs on it, then OK is clicked.
template <class D>
void AnswerDialog(D *dialog, std::function<void(D &)> fill)
{
    QTimer::singleShot(0, dialog, [dialog, fill] {
        fill(*dialog);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
}

void DoubleClickRow(QTreeWidget *view, QTreeWidgetItem *row)
{
    // Room for the page's lists beside the navigator.
    view->window()->resize(1600, 1000);
    if (auto *splitter = view->window()->findChild<QSplitter *>(QStringLiteral("Splitter1")))
        splitter->setSizes({400, 1200});
    QApplication::processEvents();
    const QRect at = view->visualItemRect(row);
    ASSERT_TRUE(view->isVisible() && at.isValid() && view->viewport()->rect().contains(at.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at.center());
}

class MainFormProjectPageTest : public MainFormProjectFixture
{
protected:
    void SetUp() override
    {
        MainFormProjectFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        connection.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.SecondForm\","
                              "c.Super=\"%Library.TMFormClass\" d c.%Save()");
        ASSERT_TRUE(dir.isValid());
    }

    // A shown window with a new project open; the pick lists are answered from picks.
    std::unique_ptr<TMainForm> WindowWithNewProject()
    {
        auto form = std::make_unique<TMainForm>(connection, vr);
        form->show();
        ListAndSelectClass(*form, "Demo.Person");
        AnswerPickLists(*form);
        Run(*form, CommandId::miProjectNew);
        return form;
    }

    // Saves, closes and opens the project of that name again.
    void SaveAndReopen(TMainForm &form, const QString &name)
    {
        Run(form, CommandId::miProjectSave);
        ASSERT_FALSE(form.Projects().GetProject()->Modified);
        Run(form, CommandId::miProjectClose);
        ASSERT_EQ(form.Projects().GetProject(), nullptr);
        picks = {name};
        Run(form, CommandId::miProjectOpen);
        ASSERT_NE(form.Projects().GetProject(), nullptr);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(MainFormProjectPageTest, PicturesBecomeBitmapsAndIconsAreAskedBeforeOverwriteSavedAndDeleted)
{
    auto form = WindowWithNewProject();
    TProjectOptionsPage *page = form->Projects().OptionsPage();
    TTolvanProject *project = form->Projects().GetProject();
    SelectNode(*form, "Images");
    ASSERT_EQ(page->CurrentPage(), TProjectPage::Pictures);
    ASSERT_TRUE(page->sbNewImage->isVisible());

    QString chosen;
    page->Prompts.OpenFile = [&](const QString &, const QString &) { return chosen; };
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    const QByteArray icoBytes = Write(Filled(16, 16, Qt::yellow), "ico");
    ASSERT_TRUE(WriteFile(dir.filePath("photo.jpg"), Write(Filled(12, 9, Qt::green), "jpeg")));
    ASSERT_TRUE(WriteFile(dir.filePath("other/photo.jpg"), Write(Filled(5, 4, Qt::red), "jpeg")));
    ASSERT_TRUE(WriteFile(dir.filePath("app.ico"), icoBytes));
    ASSERT_TRUE(WriteFile(dir.filePath("huge.png"), PngHeader(64000, 64000)));

    // A JPEG is kept as a bitmap of its size, with a node and a row of the picture image, previewed.
    chosen = dir.filePath("photo.jpg");
    page->sbNewImage->click();
    ASSERT_NE(project->FindImage("photo.jpg"), nullptr);
    const QByteArray bmp = project->FindImage("photo.jpg")->Data();
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(bmp, "BMP").size(), QSize(12, 9));
    EXPECT_EQ(NodeOf(Tree(*form), "photo.jpg"), QStringLiteral("Images/photo.jpg 8/6"));
    ASSERT_NE(page->listImages->currentItem(), nullptr);
    EXPECT_EQ(page->listImages->currentItem()->text(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(page->imgPreview->pixmap().size(), QSize(12, 9));
    EXPECT_TRUE(project->Modified);

    // An icon file becomes an icon as it is.
    chosen = dir.filePath("app.ico");
    page->sbNewImage->click();
    ASSERT_NE(project->FindIcon("app.ico"), nullptr);
    EXPECT_EQ(project->FindIcon("app.ico")->Data(), icoBytes);
    EXPECT_EQ(NodeOf(Tree(*form), "app.ico"), QStringLiteral("Icons/app.ico 9/6"));
    EXPECT_EQ(ListRows(page->listImages), (QStringList{"app.ico", "photo.jpg"}));

    // A file of a name the project has: asked; No keeps the picture, Yes replaces it in place.
    const QString question = QStringLiteral("Picture with the same name\r\nis already exist. Overwrite it?");
    chosen = dir.filePath("other/photo.jpg");
    messages.clear();
    answer = QMessageBox::No;
    page->sbNewImage->click();
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(project->FindImage("photo.jpg")->Data(), bmp);
    answer = QMessageBox::Yes;
    page->sbNewImage->click();
    EXPECT_EQ(project->Images.Count(), 1);
    EXPECT_EQ(QImage::fromData(project->FindImage("photo.jpg")->Data(), "BMP").size(), QSize(5, 4));
    EXPECT_EQ(page->imgPreview->pixmap().size(), QSize(5, 4));
    EXPECT_EQ(ListRows(page->listImages), (QStringList{"app.ico", "photo.jpg"}));

    // A PNG declaring a huge picture is refused before it is decoded.
    chosen = dir.filePath("huge.png");
    messages.clear();
    page->sbNewImage->click();
    EXPECT_EQ(messages, QStringList{"Unknown image format"});
    EXPECT_EQ(project->Images.Count() + project->Icons.Count(), 2);
    EXPECT_TRUE(NodeOf(Tree(*form), "huge.png").isEmpty());

    // Saved under the kind's extension as the preview shows it.
    QString offered;
    page->Prompts.SaveFile = [&](const QString &filter, const QString &name) {
        offered = filter + '|' + name;
        return dir.filePath("saved-" + name);
    };
    for (const auto &[name, file] : {std::pair{"photo.jpg", "Bitmaps (*.bmp)|photo.bmp"},
                                     std::pair{"app.ico", "Icons (*.ico)|app.ico"}}) {
        SelectNode(*form, QString::fromLatin1(name));
        page->sbSaveImage->click();
        EXPECT_EQ(offered, QString::fromLatin1(file));
        const QImage saved(dir.filePath("saved-" + offered.section('|', 1)));
        ASSERT_FALSE(saved.isNull()) << name;
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
                  page->imgPreview->pixmap().toImage().convertToFormat(QImage::Format_RGB32))
            << name;
    }

    // The pictures survive save and reopen; deleting one asks first.
    SaveAndReopen(*form, QStringLiteral("New project"));
    project = form->Projects().GetProject();
    page = form->Projects().OptionsPage();
    ASSERT_NE(project->FindIcon("app.ico"), nullptr);
    EXPECT_EQ(project->FindIcon("app.ico")->Data(), icoBytes);
    SelectNode(*form, "photo.jpg");
    EXPECT_EQ(page->imgPreview->pixmap().size(), QSize(5, 4));
    messages.clear();
    answer = QMessageBox::No;
    page->sbDeleteImage->click();
    EXPECT_EQ(messages, QStringList{"Delete picture 'photo.jpg'?"});
    EXPECT_NE(project->FindImage("photo.jpg"), nullptr);
    EXPECT_FALSE(project->Modified);
    answer = QMessageBox::Yes;
    page->sbDeleteImage->click();
    EXPECT_EQ(project->FindImage("photo.jpg"), nullptr);
    EXPECT_TRUE(NodeOf(Tree(*form), "photo.jpg").isEmpty());
    EXPECT_TRUE(page->imgPreview->pixmap().isNull());
    EXPECT_TRUE(project->Modified);
}

TEST_F(MainFormProjectPageTest, StringTablesPerLocaleSurviveSaveAndReopenWithCyrillicTexts)
{
    auto form = WindowWithNewProject();
    TProjectOptionsPage *page = form->Projects().OptionsPage();
    Run(*form, CommandId::miProjectSave);
    SelectNode(*form, "StringTables");
    ASSERT_EQ(page->CurrentPage(), TProjectPage::StringTables);
    const auto newLocale = [&](const QString &name) {
        AnswerDialog<TNewLocaleForm>(page->NewLocaleForm(), [name](TNewLocaleForm &f) {
            QTest::keyClicks(f.edtLocaleName, name);
        });
        page->sbNewLocale->click();
    };
    const auto newString = [&](const QString &id, const QString &text) {
        AnswerDialog<TStringResourceForm>(page->StringResourceForm(), [id, text](TStringResourceForm &f) {
            // Typed text goes through the key map, which holds no Cyrillic keys.
            f.edtId->setText(id);
            f.edtValue->setText(text);
        });
        page->sbNewString->click();
    };

    // A new locale marks the project and gets its node; one differing only in case is not added.
    newLocale(QStringLiteral("ru"));
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
    EXPECT_EQ(NodeOf(Tree(*form), "ru"), QStringLiteral("StringTables/ru 10/8"));
    newString(QStringLiteral("приветствие"), QStringLiteral("Привет, мир"));
    newString(QStringLiteral("прощание"), QStringLiteral("До свидания"));
    newLocale(QStringLiteral("RU"));
    EXPECT_EQ(form->Projects().GetProject()->StringTables.Count(), 1);
    EXPECT_TRUE(NodeOf(Tree(*form), "RU").isEmpty());
    // An id differing from one of the table only in case is that id.
    messages.clear();
    newString(QStringLiteral("ПРИВЕТСТВИЕ"), QStringLiteral("снова"));
    EXPECT_EQ(messages, QStringList{"Resource with such ID already exists!"});
    newLocale(QStringLiteral("en"));
    newString(QStringLiteral("hello"), QStringLiteral("Hello"));

    // The default locale is chosen on Page1.
    SelectNode(*form, "New project");
    const int ru = page->cmbDefLocale->findText(QStringLiteral("ru"));
    ASSERT_GE(ru, 0);
    page->cmbDefLocale->setCurrentIndex(ru);
    emit page->cmbDefLocale->activated(ru);

    SaveAndReopen(*form, QStringLiteral("New project"));
    TTolvanProject *project = form->Projects().GetProject();
    page = form->Projects().OptionsPage();
    EXPECT_EQ(project->MainLocale, "ru");
    const int index = project->IndexOfStringTable("ru");
    ASSERT_GE(index, 0);
    EXPECT_EQ(project->StringTables.Items(index)->Strings,
              (QList<QByteArray>{FromUnicode(QStringLiteral("приветствие=Привет, мир")),
                                 FromUnicode(QStringLiteral("прощание=До свидания"))}));
    SelectNode(*form, "ru");
    EXPECT_EQ(TreeRows(page->lstResStrings),
              (QStringList{QStringLiteral("приветствие|Привет, мир"), QStringLiteral("прощание|До свидания")}));

    // Deleting the default locale with its strings asks, marks the project and empties the default.
    messages.clear();
    answer = QMessageBox::Yes;
    page->sbDeleteLocale->click();
    EXPECT_EQ(messages, QStringList{"Delete locale 'ru' with its strings?"});
    EXPECT_TRUE(project->Modified);
    EXPECT_EQ(project->MainLocale, "");
    EXPECT_TRUE(NodeOf(Tree(*form), "ru").isEmpty());
    EXPECT_EQ(page->cmbLocales->currentText(), QStringLiteral("en"));
    EXPECT_EQ(Tree(*form)->currentItem()->text(0), QStringLiteral("en"));
    EXPECT_EQ(TreeRows(page->lstResStrings), QStringList{"hello|Hello"});
    SaveAndReopen(*form, QStringLiteral("New project"));
    EXPECT_EQ(form->Projects().GetProject()->MainLocale, "");
    EXPECT_EQ(form->Projects().GetProject()->StringTables.Count(), 1);
}

TEST_F(MainFormProjectPageTest, TheServersFormClassesMakeTheMainFormAndTheFormsCreatedAtStart)
{
    auto form = WindowWithNewProject();
    TProjectOptionsPage *page = form->Projects().OptionsPage();
    TTolvanProject *project = form->Projects().GetProject();
    SelectNode(*form, "New project");
    ASSERT_EQ(page->CurrentPage(), TProjectPage::Settings);

    // The first form class becomes the main form; a second one and a plain class leave it.
    picks = {"Demo.PersonForm"};
    page->sbNewForm->click();
    EXPECT_EQ(project->MainForm, "Demo.PersonForm");
    EXPECT_EQ(page->cmbMainForm->currentText(), QStringLiteral("Demo.PersonForm"));
    picks = {"Test.SecondForm", "Demo.Address"};
    page->sbNewForm->click();
    EXPECT_EQ(project->MainForm, "Demo.PersonForm");
    EXPECT_EQ(ListRows(page->lbAllForms), (QStringList{"Demo.PersonForm", "Test.SecondForm"}));
    EXPECT_EQ(NodeOf(Tree(*form), "Test.SecondForm"), QStringLiteral("Classes/Test.SecondForm 7/2"));
    EXPECT_EQ(NodeOf(Tree(*form), "Demo.Address"), QStringLiteral("Classes/Demo.Address 7/3"));

    // Added twice to the forms created at start: one row, one line; the variable name box writes it.
    page->lbAllForms->findItems(QStringLiteral("Demo.PersonForm"), Qt::MatchExactly).value(0)->setSelected(true);
    page->sbRight->click();
    page->sbRight->click();
    EXPECT_EQ(TreeRows(page->lwAutoCreate), QStringList{"Demo.PersonForm|"});
    EXPECT_EQ(project->AUTO, QList<QByteArray>{"Demo.PersonForm="});
    QString asked;
    page->Prompts.Text = [&](const QString &title, const QString &prompt, const QString &) {
        asked = title + '|' + prompt;
        return std::optional<QString>(QStringLiteral("frmMain"));
    };
    DoubleClickRow(page->lwAutoCreate, page->lwAutoCreate->topLevelItem(0));
    EXPECT_EQ(asked, QStringLiteral("Input variable name|Variable name (oref) for Demo.PersonForm"));
    EXPECT_EQ(project->AUTO, QList<QByteArray>{"Demo.PersonForm=frmMain"});
    EXPECT_EQ(TreeRows(page->lwAutoCreate), QStringList{"Demo.PersonForm|frmMain"});

    SaveAndReopen(*form, QStringLiteral("New project"));
    project = form->Projects().GetProject();
    page = form->Projects().OptionsPage();
    SelectNode(*form, "New project");
    EXPECT_EQ(project->AUTO, QList<QByteArray>{"Demo.PersonForm=frmMain"});
    EXPECT_EQ(page->cmbMainForm->currentText(), QStringLiteral("Demo.PersonForm"));

    // Deleting the main form while one form stays makes that one the main form.
    page->lbAllForms->clearSelection();
    page->lbAllForms->findItems(QStringLiteral("Demo.PersonForm"), Qt::MatchExactly).value(0)->setSelected(true);
    page->sbDeleteForm->click();
    EXPECT_EQ(project->MainForm, "Test.SecondForm");
    EXPECT_TRUE(project->AUTO.isEmpty());
    EXPECT_EQ(project->IndexOfClass("Demo.PersonForm"), -1);
    EXPECT_TRUE(NodeOf(Tree(*form), "Demo.PersonForm").isEmpty());
    EXPECT_TRUE(project->Modified);
}
