/*
 * Shows and edits the open project: its settings and forms, its pictures, its string tables and
 * five lists of its members. SetProject stores the project, and ShowNode brings up the page for a
 * tree node and fills it. User edits go straight into the project object, through Edited for plain
 * fields and through command methods run by Guarded for the rest, and BeginEditProject tells the
 * owner about them. FFilling marks the times when the code itself sets widgets, so that these
 * changes are not taken for edits. File and text questions go through the replaceable Prompts
 * functions.
 */
#include "projects/view/projectoptionspage.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"
#include "projects/projectnames.h"
#include "projects/projectpictures.h"
#include "projects/projectroutines.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectdialogs.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The server text of a row; the picture list also keeps whether the row is an icon.
constexpr int RowNameRole = Qt::UserRole;
constexpr int RowKindRole = Qt::UserRole + 1;

const QString HookRoutineRefused = QStringLiteral("This routine is not valid hook routine");

// A pick-only combo box that runs a refill just before its list drops down.
class TDropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    // The refill has to come first: the base class builds the popup from the items present at that
    // moment.
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

QComboBox *PickCombo(QWidget *parent, const QString &name)
{
    auto *combo = new TDropDownCombo(parent);
    combo->setObjectName(name);
    combo->setEditable(false);
    // The width follows the 20 characters set below and not the longest item, so a long class or
    // routine name does not stretch the whole page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    return combo;
}

QLineEdit *LineEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QListWidget *ItemList(QWidget *parent, const QString &name, const QString &accessibleName)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setViewMode(QListView::ListMode);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QTreeWidget *ReportView(QWidget *parent, const QString &name, const QString &accessibleName, const QStringList &columns)
{
    auto *view = new QTreeWidget(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setColumnCount(int(columns.size()));
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    // Cells are not edited in place; a change goes through the double-click handlers, which also
    // update the project.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    return view;
}

// Text of a memo as the server keeps it (CR LF) and back.
QByteArray MemoText(const QPlainTextEdit *memo) { return FromUnicode(memo->toPlainText().replace('\n', "\r\n")); }
QString MemoShown(const QByteArray &text) { return ToUnicode(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The way back from a caption to the project's bytes. Many handlers find a class, locale or line
// by converting the caption of its row with this, so a name has to survive ToUnicode followed by
// FromUnicode to be found again.
QByteArray ServerText(const QString &text) { return FromUnicode(text); }

// Qt's filter of a dialog filter written "Caption|pattern".
QString QtFilter(const QString &filter) { return filter.section('|', 0, 0); }

// Selects the item with exactly this text, case included. A text that is not among the items gives
// index -1, which leaves the combo box without a selection; so does an empty text in an empty
// combo box.
void SelectText(QComboBox *combo, const QByteArray &text)
{
    combo->setCurrentIndex(text.isEmpty() && combo->count() == 0 ? -1 : combo->findText(ToUnicode(text)));
}

// Compares the first column exactly, case included. Null means there is no such row:
// AddAutoCreateForms uses that to skip duplicates, and DeleteSelectedForms deletes the result
// without a test, as deleting null does nothing.
QTreeWidgetItem *FirstRowWithCaption(const QTreeWidget *view, const QString &caption)
{
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0) == caption)
            return view->topLevelItem(i);
    return nullptr;
}

// Works on a collection whose elements are pointers to something with a Name, so one function
// serves the project's classes, routines, includes, globals, CSP pages and pictures.
template <class Items>
QList<QByteArray> NamesOf(const Items &items)
{
    QList<QByteArray> names;
    for (const auto &item : items)
        names.append(item->Name);
    return names;
}

} // namespace

TProjectOptionsPage::TProjectOptionsPage(TProjectPageHost &host, QWidget *parent)
    : QWidget(parent), nbProject(new QStackedWidget(this)), FHost(host),
      FNewLocaleForm(std::make_unique<TNewLocaleForm>(this)),
      FStringResourceForm(std::make_unique<TStringResourceForm>(this))
{
    setObjectName(QStringLiteral("tsProjOptions"));
    setAccessibleName(QStringLiteral("Project Options"));
    nbProject->setObjectName(QStringLiteral("nbProject"));
    nbProject->setAccessibleName(QStringLiteral("Project options pages"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nbProject);

    // The order of these calls fixes the page index. ShowPage and CurrentPage cast between that
    // index and TProjectPage, so a page added or moved here needs the same change in the enum. The
    // object names set below count from 1, so index 0 is "Page1".
    nbProject->addWidget(BuildSettingsPage());
    nbProject->addWidget(BuildPicturesPage());
    nbProject->addWidget(BuildStringsPage());
    nbProject->addWidget(BuildListPage(QStringLiteral("List of Classes, included into this project:"),
                                       QStringLiteral("listClasses"), listClasses, TProjectNodeKind::Class));
    nbProject->addWidget(BuildListPage(QStringLiteral("List of INC files, included into this project:"),
                                       QStringLiteral("listIncludes"), listIncludes, TProjectNodeKind::Include));
    nbProject->addWidget(BuildListPage(QStringLiteral("List of INT, MAC and BAS files, included into this project:"),
                                       QStringLiteral("listRoutines"), listRoutines, TProjectNodeKind::Routine));
    nbProject->addWidget(BuildListPage(QStringLiteral("List of CSP pages, included into this project:"),
                                       QStringLiteral("listCSP"), listCSP, TProjectNodeKind::CSPPage));
    nbProject->addWidget(BuildListPage(QStringLiteral("List of globals, included into this project:"),
                                       QStringLiteral("listGlobals"), listGlobals, TProjectNodeKind::Global));
    for (int i = 0; i < nbProject->count(); ++i)
        nbProject->widget(i)->setObjectName(QStringLiteral("Page%1").arg(i + 1));
    // Comes after the pages, since it connects the widgets they create.
    ConnectEdits();

    // These are defaults that open Qt's own dialogs; an owner can put other functions in their
    // place. The code that calls them reads an empty path as cancelled.
    Prompts.OpenFile = [this](const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };
    Prompts.SaveFile = [this](const QString &filter, const QString &name) {
        return QFileDialog::getSaveFileName(this, QString(), name, filter);
    };
    // Here an empty answer and a cancelled dialog differ: no value means cancelled, while an
    // accepted empty text is a real answer. EditAutoCreateVariable depends on it, because clearing
    // a variable name is allowed.
    Prompts.Text = [this](const QString &title, const QString &prompt,
                          const QString &value) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value, &ok);
        return ok ? std::optional<QString>(answer) : std::nullopt;
    };
}

TProjectOptionsPage::~TProjectOptionsPage() = default;

QToolButton *TProjectOptionsPage::Button(const QString &name, const QString &caption)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    return button;
}

QWidget *TProjectOptionsPage::BuildSettingsPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);

    auto *project = new QGroupBox(QStringLiteral(" Project settings "), page);
    auto *pf = new QFormLayout(project);
    edtProjectName = LineEdit(project, QStringLiteral("edtProjectName"));
    pf->addRow(BuddyLabel(QStringLiteral("Project Name:"), edtProjectName), edtProjectName);
    // Both routine fields have the same row: the combo box takes the spare width, followed by its
    // three buttons.
    const auto routineRow = [&](QComboBox *combo, const QString &caption, QToolButton *create, QToolButton *select,
                                QToolButton *edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(create);
        row->addWidget(select);
        row->addWidget(edit);
        pf->addRow(BuddyLabel(caption, combo), row);
    };
    edtPrepostRoutine = PickCombo(project, QStringLiteral("edtPrepostRoutine"));
    sbCreateNewPrePostRoutine = Button(QStringLiteral("sbCreateNewPrePostRoutine"), QStringLiteral("Create pre-post routine"));
    sbSelectPrePost = Button(QStringLiteral("sbSelectPrePost"), QStringLiteral("Select pre-post routine"));
    sbEditPrePost = Button(QStringLiteral("sbEditPrePost"), QStringLiteral("Edit pre-post routine"));
    routineRow(edtPrepostRoutine, QStringLiteral("Pre-Post Routine:"), sbCreateNewPrePostRoutine, sbSelectPrePost,
               sbEditPrePost);
    edtHookRoutine = PickCombo(project, QStringLiteral("edtHookRoutine"));
    sbCreateNewHookRoutine = Button(QStringLiteral("sbCreateNewHookRoutine"), QStringLiteral("Create hook routine"));
    sbSelectHookRoutine = Button(QStringLiteral("sbSelectHookRoutine"), QStringLiteral("Select hook routine"));
    sbEditHookRoutine = Button(QStringLiteral("sbEditHookRoutine"), QStringLiteral("Edit hook routine"));
    routineRow(edtHookRoutine, QStringLiteral("Hook Routine:"), sbCreateNewHookRoutine, sbSelectHookRoutine,
               sbEditHookRoutine);
    DescriptionPeoject = new QPlainTextEdit(project);
    DescriptionPeoject->setObjectName(QStringLiteral("DescriptionPeoject"));
    DescriptionPeoject->setFixedHeight(70);
    pf->addRow(BuddyLabel(QStringLiteral("Descripton project:"), DescriptionPeoject), DescriptionPeoject);
    v->addWidget(project);

    auto *application = new QGroupBox(QStringLiteral(" Application settings "), page);
    auto *af = new QFormLayout(application);
    edtTitle = LineEdit(application, QStringLiteral("edtTitle"));
    af->addRow(BuddyLabel(QStringLiteral("Title:"), edtTitle), edtTitle);
    edtHelpFile = LineEdit(application, QStringLiteral("edtHelpFile"));
    sbBrowseHelpFile = Button(QStringLiteral("sbBrowseHelpFile"), QStringLiteral("Browse for the help file"));
    auto *helpRow = new QHBoxLayout;
    helpRow->addWidget(edtHelpFile, 1);
    helpRow->addWidget(sbBrowseHelpFile);
    af->addRow(BuddyLabel(QStringLiteral("Help File:"), edtHelpFile), helpRow);
    cmbMainIcon = PickCombo(application, QStringLiteral("cmbMainIcon"));
    af->addRow(BuddyLabel(QStringLiteral("Icon:"), cmbMainIcon), cmbMainIcon);
    cmbDefLocale = PickCombo(application, QStringLiteral("cmbDefLocale"));
    af->addRow(BuddyLabel(QStringLiteral("Default locale:"), cmbDefLocale), cmbDefLocale);
    cmbLogoImage = PickCombo(application, QStringLiteral("cmbLogoImage"));
    af->addRow(BuddyLabel(QStringLiteral("Logo image:"), cmbLogoImage), cmbLogoImage);
    edtLogoTime = LineEdit(application, QStringLiteral("edtLogoTime"));
    af->addRow(BuddyLabel(QStringLiteral("Logo time:"), edtLogoTime), edtLogoTime);
    cbSingleInstance =
        new QCheckBox(QStringLiteral("Allow only single instance of application on single client"), application);
    cbSingleInstance->setObjectName(QStringLiteral("cbSingleInstance"));
    cbSingleInstance->setAccessibleName(cbSingleInstance->text());
    af->addRow(cbSingleInstance);
    v->addWidget(application);

    auto *forms = new QGroupBox(QStringLiteral(" Application Forms "), page);
    auto *ff = new QGridLayout(forms);
    cmbMainForm = PickCombo(forms, QStringLiteral("cmbMainForm"));
    ff->addWidget(BuddyLabel(QStringLiteral("Main Form:"), cmbMainForm), 0, 0);
    ff->addWidget(cmbMainForm, 0, 1, 1, 3);
    lbAllForms = new QListWidget(forms);
    lbAllForms->setObjectName(QStringLiteral("lbAllForms"));
    // Sorted, while cmbMainForm keeps the order of the project's classes. The same form can
    // therefore have different indexes in the two, and the code that keeps them in step has to
    // match them by caption.
    lbAllForms->setSortingEnabled(true);
    lbAllForms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ff->addWidget(BuddyLabel(QStringLiteral("Available forms:"), lbAllForms), 1, 0);
    ff->addWidget(lbAllForms, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    sbRight = Button(QStringLiteral("sbRight"), QStringLiteral("Add auto-create form"));
    sbLeft = Button(QStringLiteral("sbLeft"), QStringLiteral("Remove auto-create form"));
    sbNewForm = Button(QStringLiteral("sbNewForm"), QStringLiteral("Add classes"));
    sbDeleteForm = Button(QStringLiteral("sbDeleteForm"), QStringLiteral("Delete classes"));
    for (QToolButton *b : {sbRight, sbLeft, sbNewForm, sbDeleteForm})
        buttons->addWidget(b);
    buttons->addStretch();
    ff->addLayout(buttons, 2, 2);
    lwAutoCreate = ReportView(forms, QStringLiteral("lwAutoCreate"), QStringLiteral("Forms created at start"),
                              {QStringLiteral("Auto-Create froms"), QStringLiteral("Variable name (oref)")});
    lwAutoCreate->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ff->addWidget(lwAutoCreate, 2, 3);
    // The two lists share the width.
    ff->setColumnStretch(1, 1);
    ff->setColumnStretch(3, 2);
    v->addWidget(forms);
    v->addStretch();
    return page;
}

QWidget *TProjectOptionsPage::BuildPicturesPage()
{
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    auto *images = new QGroupBox(QStringLiteral(" Available images "), page);
    auto *iv = new QVBoxLayout(images);
    listImages = ItemList(images, QStringLiteral("listImages"), QStringLiteral("Available images"));
    // Sorting mixes pictures and icons in one list, so the position of a row does not tell which
    // collection it belongs to; the handlers look the name up in the project instead.
    listImages->setSortingEnabled(true);
    iv->addWidget(listImages);
    auto *row = new QHBoxLayout;
    sbNewImage = Button(QStringLiteral("sbNewImage"), QStringLiteral("New picture"));
    sbDeleteImage = Button(QStringLiteral("sbDeleteImage"), QStringLiteral("Delete picture"));
    sbSaveImage = Button(QStringLiteral("sbSaveImage"), QStringLiteral("Save picture to a file"));
    for (QToolButton *b : {sbNewImage, sbDeleteImage, sbSaveImage})
        row->addWidget(b);
    row->addStretch();
    iv->addLayout(row);
    h->addWidget(images, 1);

    auto *preview = new QGroupBox(QStringLiteral(" Preview "), page);
    auto *pv = new QVBoxLayout(preview);
    imgPreview = new QLabel(preview);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAccessibleName(QStringLiteral("Preview"));
    imgPreview->setMinimumSize(160, 160);
    imgPreview->setAlignment(Qt::AlignCenter);
    pv->addWidget(imgPreview, 1);
    cbPreview = new QCheckBox(QStringLiteral("Show Preview"), preview);
    cbPreview->setObjectName(QStringLiteral("cbPreview"));
    cbPreview->setAccessibleName(cbPreview->text());
    // Set before ConnectEdits connects the toggle. It matches the label, which starts out visible,
    // so box and preview agree from the start.
    cbPreview->setChecked(true);
    pv->addWidget(cbPreview);
    h->addWidget(preview, 1);
    return page;
}

QWidget *TProjectOptionsPage::BuildStringsPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    cmbLocales = PickCombo(page, QStringLiteral("cmbLocales"));
    sbNewLocale = Button(QStringLiteral("sbNewLocale"), QStringLiteral("New locale"));
    sbDeleteLocale = Button(QStringLiteral("sbDeleteLocale"), QStringLiteral("Delete locale"));
    row->addWidget(BuddyLabel(QStringLiteral("Locales:"), cmbLocales));
    row->addWidget(cmbLocales, 1);
    row->addWidget(sbNewLocale);
    row->addWidget(sbDeleteLocale);
    v->addLayout(row);
    auto *strings = new QGroupBox(QStringLiteral(" Strings "), page);
    auto *sv = new QVBoxLayout(strings);
    lstResStrings = ReportView(strings, QStringLiteral("lstResStrings"), QStringLiteral("Strings"),
                               {QStringLiteral("ID"), QStringLiteral("String")});
    // The order on screen is by ID and not that of the locale's Strings list. A row index must not
    // be used as a line index; the handlers look the line up by the ID in column 0.
    lstResStrings->setSortingEnabled(true);
    lstResStrings->sortByColumn(0, Qt::AscendingOrder);
    sv->addWidget(lstResStrings);
    auto *buttons = new QHBoxLayout;
    sbNewString = Button(QStringLiteral("sbNewString"), QStringLiteral("New string"));
    sbDeleteString = Button(QStringLiteral("sbDeleteString"), QStringLiteral("Delete string"));
    buttons->addWidget(sbNewString);
    buttons->addWidget(sbDeleteString);
    buttons->addStretch();
    sv->addLayout(buttons);
    v->addWidget(strings, 1);
    return page;
}

// Builds one of the five member pages, which differ in caption, list and node kind. The new list
// is handed back through the reference parameter, the page as the result.
QWidget *TProjectOptionsPage::BuildListPage(const QString &caption, const QString &name, QListWidget *&list,
                                            TProjectNodeKind kind)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    list = ItemList(page, name, AccessibleCaption(caption));
    v->addWidget(new QLabel(caption, page));
    v->addWidget(list, 1);
    // The name comes from the row's data, which holds the server's bytes as they were, and not
    // from the caption, which went through a conversion.
    connect(list, &QListWidget::itemDoubleClicked, this, [this, kind](QListWidgetItem *item) {
        emit ItemActivated(kind, item->data(RowNameRole).toByteArray());
    });
    return page;
}

// Connects the widgets to the project. Where a signal also fires for changes made by code, the
// handler has to go through Edited or test FFilling itself.
void TProjectOptionsPage::ConnectEdits()
{
    // Renaming does not go through Edited, because the old name is needed too. It runs on each
    // change the user types: turning "App" into "Apps2" reports App to Apps and then Apps to
    // Apps2.
    connect(edtProjectName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!FProject || FFilling)
            return;
        const QByteArray old = FProject->Name;
        FProject->Name = ServerText(text);
        // Sent after the project holds the new name, with the old one beside it, so that a
        // listener can still find what it keeps under the old name.
        emit ProjectRenamed(old, FProject->Name);
        emit BeginEditProject();
    });
    // This signal fires for setPlainText too, so Fill would come back here as an edit if Edited
    // did not test FFilling.
    connect(DescriptionPeoject, &QPlainTextEdit::textChanged, this,
            [this] { Edited([this](TTolvanProject &p) { p.Description = MemoText(DescriptionPeoject); }); });
    connect(edtTitle, &QLineEdit::textChanged, this,
            [this](const QString &t) { Edited([&](TTolvanProject &p) { p.AppTitle = ServerText(t); }); });
    // Uses textChanged and not textEdited, so that a path put in by BrowseHelpFile through setText
    // is stored as well.
    connect(edtHelpFile, &QLineEdit::textChanged, this,
            [this](const QString &t) { Edited([&](TTolvanProject &p) { p.HelpFile = ServerText(t); }); });
    connect(edtLogoTime, &QLineEdit::textChanged, this, [this](const QString &t) {
        Edited([&](TTolvanProject &p) { p.AppLogoTime = LogoTimeFromText(ServerText(t)); });
    });
    // Serves the three combo boxes filled by FillChoice. The field comes as a member pointer, and
    // NoneChoiceField turns the chosen caption into its value, the way back from
    // NoneChoiceSelection. The signal used is sent for a user's choice, not for setCurrentIndex.
    const auto choice = [this](QComboBox *combo, QByteArray TTolvanProject::*field) {
        connect(combo, &QComboBox::activated, this, [this, combo, field] {
            Edited([&](TTolvanProject &p) { p.*field = NoneChoiceField(ServerText(combo->currentText())); });
        });
    };
    choice(cmbMainIcon, &TTolvanProject::MainIcon);
    choice(cmbDefLocale, &TTolvanProject::MainLocale);
    choice(cmbLogoImage, &TTolvanProject::AppLogo);
    // Stored as it stands: this combo box is filled with form names alone, without the extra step
    // through the NoneChoice functions.
    connect(cmbMainForm, &QComboBox::activated, this, [this] {
        Edited([this](TTolvanProject &p) { p.MainForm = ServerText(cmbMainForm->currentText()); });
    });
    // Sent when the user clicks the box, not when Fill calls setChecked.
    connect(cbSingleInstance, &QCheckBox::clicked, this,
            [this](bool checked) { Edited([&](TTolvanProject &p) { p.RunSingleCopy = checked; }); });

    // The cast holds because PickCombo creates both combo boxes as TDropDownCombo. The list is
    // refilled as it opens, so routines added to the project since the last fill are offered, and
    // the text shown is passed along to stay selected.
    for (QComboBox *combo : {edtPrepostRoutine, edtHookRoutine})
        static_cast<TDropDownCombo *>(combo)->OnDropDown = [this, combo] {
            FillRoutineCombo(combo, ServerText(combo->currentText()));
        };
    // Guarded, because a name the project does not accept is reported by an exception.
    connect(edtPrepostRoutine, &QComboBox::activated, this,
            [this] { Guarded([this] { RoutineChosen(TProjectRoutineKind::PrePost); }); });
    connect(edtHookRoutine, &QComboBox::activated, this,
            [this] { Guarded([this] { RoutineChosen(TProjectRoutineKind::Hook); }); });
    // Creating, selecting and opening a routine is left to whoever receives these signals. The
    // page just checks that a project is set; SetProjectRoutine takes the name that comes of it.
    const auto routineButtons = [this](TProjectRoutineKind kind, QToolButton *create, QToolButton *select,
                                       QToolButton *edit, QComboBox *combo) {
        connect(create, &QToolButton::clicked, this, [this, kind] {
            if (FProject)
                emit CreateProjectRoutineRequested(kind);
        });
        connect(select, &QToolButton::clicked, this, [this, kind] {
            if (FProject)
                emit SelectProjectRoutineRequested(kind);
        });
        connect(edit, &QToolButton::clicked, this, [this, combo] {
            if (FProject && !combo->currentText().isEmpty())
                emit EditRoutineRequested(ServerText(combo->currentText()));
        });
    };
    routineButtons(TProjectRoutineKind::PrePost, sbCreateNewPrePostRoutine, sbSelectPrePost, sbEditPrePost,
                   edtPrepostRoutine);
    routineButtons(TProjectRoutineKind::Hook, sbCreateNewHookRoutine, sbSelectHookRoutine, sbEditHookRoutine,
                   edtHookRoutine);
    connect(sbBrowseHelpFile, &QToolButton::clicked, this, [this] { Guarded([this] { BrowseHelpFile(); }); });

    // Connects a button to a method without arguments and runs it inside Guarded, so the methods
    // listed below can refuse by throwing ETolvanUserError.
    const auto command = [this](QToolButton *button, void (TProjectOptionsPage::*run)()) {
        connect(button, &QToolButton::clicked, this, [this, run] { Guarded([this, run] { (this->*run)(); }); });
    };
    command(sbRight, &TProjectOptionsPage::AddAutoCreateForms);
    command(sbLeft, &TProjectOptionsPage::RemoveAutoCreateForms);
    command(sbDeleteForm, &TProjectOptionsPage::DeleteSelectedForms);
    command(sbDeleteImage, &TProjectOptionsPage::DeleteSelectedImage);
    command(sbSaveImage, &TProjectOptionsPage::SaveSelectedImage);
    command(sbNewLocale, &TProjectOptionsPage::NewLocale);
    command(sbDeleteLocale, &TProjectOptionsPage::DeleteLocale);
    command(sbNewString, &TProjectOptionsPage::NewString);
    command(sbDeleteString, &TProjectOptionsPage::DeleteString);
    connect(sbNewForm, &QToolButton::clicked, this, [this] {
        if (FProject)
            emit AddFormClassesRequested();
    });
    connect(sbNewImage, &QToolButton::clicked, this, [this] {
        if (FProject)
            emit NewPictureRequested();
    });
    connect(lwAutoCreate, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *row) { Guarded([this, row] { EditAutoCreateVariable(row); }); });
    connect(lstResStrings, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *row) { Guarded([this, row] { EditString(row); }); });
    // Sent for selections made by code too, so SelectImage gets its preview this way. When the
    // list is cleared there is no current row, and ShowPreview returns without touching the
    // preview.
    connect(listImages, &QListWidget::currentItemChanged, this, [this] { ShowPreview(); });
    connect(cbPreview, &QCheckBox::toggled, imgPreview, &QWidget::setVisible);
    connect(cmbLocales, &QComboBox::activated, this,
            [this] { FillResStrings(ServerText(cmbLocales->currentText())); });
}

// Runs a command and shows its ETolvanUserError as a message, so that it does not leave a slot and
// travel through Qt's event handling. Other types are not caught here, so a command that refuses
// something should throw this one.
void TProjectOptionsPage::Guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const ETolvanUserError &e) {
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError);
    }
}

// The way in for plain field edits. BeginEditProject is sent before the field is written, so a
// listener still sees the old value. Without the FFilling test, merely showing a project would
// count as editing it.
void TProjectOptionsPage::Edited(const std::function<void(TTolvanProject &)> &write)
{
    if (!FProject || FFilling)
        return;
    emit BeginEditProject();
    write(*FProject);
}

// ---- project, pages, read-only

void TProjectOptionsPage::SetImages(const QList<QIcon> &images) { FImages = images; }

// Stores the pointer and shows nothing; the widgets change with the next ShowNode or Fill. Null is
// allowed and means no project.
void TProjectOptionsPage::SetProject(TTolvanProject *project) { FProject = project; }

void TProjectOptionsPage::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    SetControlsReadOnly({edtProjectName, DescriptionPeoject, edtTitle, edtHelpFile, edtLogoTime}, readOnly);
    // The buttons that edit a routine or save a picture and the combo box that picks the locale to
    // view are not in the list: they leave the project's fields as they are. The two lists edited
    // by double-click are covered by the FReadOnly tests in EditAutoCreateVariable and EditString.
    SetControlsReadOnly({edtPrepostRoutine, edtHookRoutine, cmbMainIcon, cmbDefLocale, cmbLogoImage, cmbMainForm,
                         cbSingleInstance, sbCreateNewPrePostRoutine, sbSelectPrePost, sbCreateNewHookRoutine,
                         sbSelectHookRoutine, sbBrowseHelpFile, sbRight, sbLeft, sbNewForm, sbDeleteForm,
                         sbNewImage, sbDeleteImage, sbNewLocale, sbDeleteLocale, sbNewString, sbDeleteString},
                        readOnly);
}

void TProjectOptionsPage::ShowPage(TProjectPage page) { nbProject->setCurrentIndex(int(page)); }

TProjectPage TProjectOptionsPage::CurrentPage() const { return TProjectPage(nbProject->currentIndex()); }

// Shows the page that belongs to a tree node, fills it and selects the node's entry where the page
// has one to select. A node kind without a page gives a negative number and changes nothing.
void TProjectOptionsPage::ShowNode(TProjectNodeKind kind, const QByteArray &caption)
{
    const int page = ProjectPageOfNode(kind);
    if (page < 0)
        return;
    // Taken before ShowPage changes the index; afterwards it would be true for each node.
    const bool wasShowing = nbProject->currentIndex() == page;
    ShowPage(TProjectPage(page));
    using K = TProjectNodeKind;
    switch (kind) {
    case K::Project:
        Fill();
        break;
    case K::ClassGroup:
    case K::Class:
        FillClassList();
        break;
    case K::PictureGroup:
    case K::IconGroup:
    case K::Picture:
    case K::Icon:
        // Going from one picture to the next in the tree keeps the list and just moves the
        // selection. The list is read again when the user comes from another page.
        if (!wasShowing)
            FillImagesList();
        if (kind == K::Picture || kind == K::Icon)
            SelectImage(caption);
        break;
    case K::StringTableGroup:
    case K::StringTable:
        // As with pictures, the locale list is kept while its page stays in front.
        if (!wasShowing)
            FillLocales();
        if (kind == K::StringTable) {
            cmbLocales->setCurrentIndex(cmbLocales->findText(ToUnicode(caption)));
            // Called directly, because setCurrentIndex does not send the signal that would fill
            // the strings.
            FillResStrings(caption);
        }
        break;
    case K::IncludeGroup:
    case K::Include:
        FillIncludesList();
        break;
    case K::RoutineGroup:
    case K::Routine:
        FillRoutinesList();
        break;
    case K::CSPGroup:
    case K::CSPPage:
        FillProjectCSPList();
        break;
    case K::GlobalGroup:
    case K::Global:
        FillGlobalsList();
        break;
    default:
        break;
    }
}

// ---- Page1

void TProjectOptionsPage::Fill()
{
    if (!FProject)
        return;
    TTolvanProject &p = *FProject;
    // The rollback puts back the value found here, not false. The fill methods called below do the
    // same, so they can nest: an inner one finds true and leaves true, and the flag drops when the
    // outermost one ends. It is also restored if an exception passes.
    const QScopedValueRollback<bool> filling(FFilling, true);
    edtProjectName->setText(ToUnicode(p.Name));
    FillRoutineCombo(edtPrepostRoutine, p.PrePostRoutine);
    FillRoutineCombo(edtHookRoutine, p.HookRoutine);
    DescriptionPeoject->setPlainText(MemoShown(p.Description));
    edtTitle->setText(ToUnicode(p.AppTitle));
    edtHelpFile->setText(ToUnicode(p.HelpFile));
    cbSingleInstance->setChecked(p.RunSingleCopy);

    FillPictureChoices();
    FillLocaleChoice();
    edtLogoTime->setText(QString::number(p.AppLogoTime));

    lbAllForms->clear();
    cmbMainForm->clear();
    for (const auto &item : p.Classes) {
        // A class is offered once, whether the server calls it a form or a CSP page class.
        if (FHost.IsTolvanForm(item->Name) || FHost.IsCspPageClass(item->Name)) {
            // The list and the combo box receive the same captions, which is what lets
            // DeleteSelectedForms remove a form from both by its text.
            lbAllForms->addItem(ToUnicode(item->Name));
            cmbMainForm->addItem(ToUnicode(item->Name));
        }
    }
    // The search compares whole captions, so the stored name first goes through the host's
    // QualifiedClassName. A form that is not found, or no main form, leaves the box without a
    // selection.
    cmbMainForm->setCurrentIndex(
        p.MainForm.isEmpty() ? -1 : cmbMainForm->findText(ToUnicode(FHost.QualifiedClassName(p.MainForm))));

    lwAutoCreate->clear();
    for (const QByteArray &line : p.AUTO) {
        // A line holds the class and its variable: "App.Main=oMain" fills the columns with
        // "App.Main" and "oMain".
        const auto [name, variable] = SplitProjectLine(line);
        new QTreeWidgetItem(lwAutoCreate, {ToUnicode(name), ToUnicode(variable)});
    }
    if (lwAutoCreate->topLevelItemCount() > 0)
        lwAutoCreate->setCurrentItem(lwAutoCreate->topLevelItem(0));
    ClearPreview();
}

// Offers the icons as main icon and the other pictures as logo. Needs a project: it does not test
// for one, so the callers have to.
void TProjectOptionsPage::FillPictureChoices()
{
    const QScopedValueRollback<bool> filling(FFilling, true);
    FillChoice(cmbMainIcon, NamesOf(FProject->Icons), FProject->MainIcon);
    FillChoice(cmbLogoImage, NamesOf(FProject->Images), FProject->AppLogo);
}

// Rebuilds the default locale box from the string tables, so it has to run after a locale is added
// or deleted. It needs a project, as FillPictureChoices does.
void TProjectOptionsPage::FillLocaleChoice()
{
    const QScopedValueRollback<bool> filling(FFilling, true);
    QList<QByteArray> locales;
    for (const auto &table : FProject->StringTables)
        locales.append(table->Locale);
    FillChoice(cmbDefLocale, locales, FProject->MainLocale);
}

// The selection is worked out from the same items that go into the box. The caller sets FFilling
// around it.
void TProjectOptionsPage::FillChoice(QComboBox *combo, const QList<QByteArray> &names, const QByteArray &field)
{
    const QList<QByteArray> items = NoneChoiceItems(names);
    combo->clear();
    for (const QByteArray &item : items)
        combo->addItem(ToUnicode(item));
    SelectText(combo, NoneChoiceSelection(items, field));
}

// Rebuilds the box from the project's routines and selects the given name. A name that is not
// among them leaves the box without a selection; with no project it stays empty.
void TProjectOptionsPage::FillRoutineCombo(QComboBox *combo, const QByteArray &selected)
{
    const QScopedValueRollback<bool> filling(FFilling, true);
    combo->clear();
    if (!FProject)
        return;
    // The blank entry lets the user choose to have no routine. It is not selected for an empty
    // name; index -1 shows that case.
    combo->addItem(QString());
    for (const auto &item : FProject->Routines)
        combo->addItem(ToUnicode(item->Name));
    combo->setCurrentIndex(selected.isEmpty() ? -1 : combo->findText(ToUnicode(selected)));
}

// Brings both boxes up to date with the routines of the project and keeps the names they show, as
// long as the project still has them.
void TProjectOptionsPage::FillRoutineCombos()
{
    for (QComboBox *combo : {edtPrepostRoutine, edtHookRoutine})
        FillRoutineCombo(combo, ServerText(combo->currentText()));
}

// Takes over the routine picked in one of the two boxes. The checks differ: a pre-post routine is
// judged by its name, a hook routine by its text as well, and an empty choice clears the pre-post
// routine.
void TProjectOptionsPage::RoutineChosen(TProjectRoutineKind kind)
{
    if (!FProject)
        return;
    const bool hook = kind == TProjectRoutineKind::Hook;
    QComboBox *combo = hook ? edtHookRoutine : edtPrepostRoutine;
    QByteArray &field = hook ? FProject->HookRoutine : FProject->PrePostRoutine;
    const QByteArray chosen = ServerText(combo->currentText());
    // The signal also comes when the user picks the same entry again; that is no edit.
    if (chosen == field)
        return;
    if (!hook) {
        if (!chosen.isEmpty() && !IsValidProjectActionRoutine(chosen)) {
            // The box goes back to the stored name first, because CheckProjectActionRoutine
            // reports the bad name by an exception, which would skip whatever came after it.
            // Guarded shows the message.
            combo->setCurrentIndex(combo->findText(ToUnicode(field)));
            CheckProjectActionRoutine(chosen);
        }
        field = chosen;
        emit BeginEditProject();
        return;
    }
    // CheckHookRoutine has already told the user, so a refused name just leaves the project's
    // field as it was.
    if (!CheckHookRoutine(chosen)) {
        combo->setCurrentIndex(-1);
        return;
    }
    field = chosen;
    emit BeginEditProject();
}

// Three tests in order of cost: the name, then whether the host can load the lines, then the text
// itself. A name that fails the first one is not loaded at all.
bool TProjectOptionsPage::IsValidHookRoutine(const QByteArray &name)
{
    QList<QByteArray> lines;
    return IsValidProjectActionRoutine(name) && FHost.LoadRoutineLines(name, lines) && IsValidHookRoutineText(lines);
}

// The form of the test for use in a dialogue with the user: it explains a refusal in a message box
// and returns false instead of throwing.
bool TProjectOptionsPage::CheckHookRoutine(const QByteArray &name)
{
    if (IsValidHookRoutine(name))
        return true;
    ShowInfo(HookRoutineRefused);
    return false;
}

// Sets a routine from outside the boxes. A name that is not accepted raises an error before the
// field changes. Unlike RoutineChosen it neither looks at a hook routine's text nor sends
// BeginEditProject.
void TProjectOptionsPage::SetProjectRoutine(TProjectRoutineKind kind, const QByteArray &name)
{
    if (!FProject)
        return;
    CheckProjectActionRoutine(name);
    const bool hook = kind == TProjectRoutineKind::Hook;
    (hook ? FProject->HookRoutine : FProject->PrePostRoutine) = name;
    // Filled again and not just selected, because the routine may have joined the project after
    // the last fill.
    FillRoutineCombo(hook ? edtHookRoutine : edtPrepostRoutine, name);
}

void TProjectOptionsPage::BrowseHelpFile()
{
    const QString path = Prompts.OpenFile(QStringLiteral("Browse"), QtFilter(QStringLiteral("Help files (*.hlp)|*.hlp")));
    // Setting the text is enough: the textChanged handler writes the path to the project and
    // announces the edit.
    if (!path.isEmpty())
        edtHelpFile->setText(path);
}

// ---- application forms

void TProjectOptionsPage::AddAvailableForm(const QByteArray &className)
{
    lbAllForms->addItem(ToUnicode(className));
    cmbMainForm->addItem(ToUnicode(className));
    // The first form a project gets becomes its main form: the box was empty before the call, so
    // its count is now 1. With a second form the count is 2 and the main form stays.
    if (cmbMainForm->count() == 1 && FProject) {
        cmbMainForm->setCurrentIndex(0);
        FProject->MainForm = className;
    }
}

// Adds the forms selected on the left to the list of those created at start, in the view and in
// the project's AUTO lines together.
void TProjectOptionsPage::AddAutoCreateForms()
{
    if (!FProject)
        return;
    emit BeginEditProject();
    for (int i = 0; i < lbAllForms->count(); ++i) {
        QListWidgetItem *entry = lbAllForms->item(i);
        // A form already in the list is skipped, so a class has one line at most through this
        // command.
        if (!entry->isSelected() || FirstRowWithCaption(lwAutoCreate, entry->text()))
            continue;
        auto *row = new QTreeWidgetItem(lwAutoCreate, {entry->text(), QString()});
        // The line starts with an empty variable, as in "App.Main="; a double-click on the row
        // fills it in later.
        FProject->AUTO.append(ServerText(entry->text()) + '=');
        lwAutoCreate->setCurrentItem(row);
        emit BeginEditProject();
    }
}

void TProjectOptionsPage::RemoveAutoCreateForms()
{
    if (!FProject)
        return;
    emit BeginEditProject();
    // The rows chosen, taken before selecting the last row after each removal changes the selection.
    QList<QTreeWidgetItem *> chosen;
    // Pointers are collected, not indexes: deleting one row moves the others up but leaves their
    // pointers valid.
    for (int i = lwAutoCreate->topLevelItemCount() - 1; i >= 0; --i)
        if (lwAutoCreate->topLevelItem(i)->isSelected())
            chosen.append(lwAutoCreate->topLevelItem(i));
    for (QTreeWidgetItem *row : chosen) {
        // The line is found by the class name and not by the row's position. A row without a line
        // is still removed from the view.
        const int line = IndexOfLineName(FProject->AUTO, ServerText(row->text(0)));
        if (line >= 0)
            FProject->AUTO.removeAt(line);
        delete row;
        if (const int count = lwAutoCreate->topLevelItemCount())
            lwAutoCreate->setCurrentItem(lwAutoCreate->topLevelItem(count - 1));
        emit BeginEditProject();
    }
}

// Changes the variable of one row. The test for read-only stands here because the view itself is
// not disabled by SetReadOnly.
void TProjectOptionsPage::EditAutoCreateVariable(QTreeWidgetItem *row)
{
    if (!FProject || !row || FReadOnly)
        return;
    const std::optional<QString> answer = Prompts.Text(
        QStringLiteral("Input variable name"), QStringLiteral("Variable name (oref) for ") + row->text(0), row->text(1));
    // Cancelled. An accepted empty text goes on and clears the variable.
    if (!answer)
        return;
    row->setText(1, *answer);
    const int line = IndexOfLineName(FProject->AUTO, ServerText(row->text(0)));
    if (line < 0)
        return;
    const auto [name, variable] = SplitProjectLine(FProject->AUTO[line]);
    const QByteArray typed = ServerText(*answer);
    // Accepting the dialog without a change is no edit. The class name is taken from the stored
    // line, so with "oStart" typed "App.Main=oMain" becomes "App.Main=oStart".
    if (typed != variable) {
        FProject->AUTO[line] = name + '=' + typed;
        emit BeginEditProject();
    }
}

// Takes the selected forms out of the project's classes altogether, along with their row at start,
// their main form entry and their AUTO line.
void TProjectOptionsPage::DeleteSelectedForms()
{
    if (!FProject)
        return;
    TTolvanProject &p = *FProject;
    // Goes from the end, because a deleted entry moves the later ones up and a forward loop would
    // step over the next one.
    for (int i = lbAllForms->count() - 1; i >= 0; --i) {
        QListWidgetItem *entry = lbAllForms->item(i);
        if (!entry->isSelected())
            continue;
        // Copied first: the entry is deleted below, while its name is needed until the end of the
        // pass.
        const QString caption = entry->text();
        const QByteArray name = ServerText(caption);
        // Raised before this form is touched. Forms handled in earlier passes stay deleted.
        if (p.IndexOfClass(name) < 0)
            throw ETolvanUserError(QStringLiteral("Can't find class in project"));
        delete FirstRowWithCaption(lwAutoCreate, caption);
        cmbMainForm->removeItem(cmbMainForm->findText(caption));
        delete entry;
        // A single form left over becomes the main form. Of two forms A and B, deleting the main
        // form A leaves B, MainForm becomes B, and the test below no longer applies.
        if (cmbMainForm->count() == 1) {
            cmbMainForm->setCurrentIndex(0);
            p.MainForm = ServerText(cmbMainForm->itemText(0));
        }
        // Reached with the deleted form still as main form when several others remain, or none. Of
        // A, B and C with A as main form, deleting A leaves two, so the field is cleared and the
        // user has to choose.
        if (p.MainForm == name) {
            cmbMainForm->setCurrentIndex(-1);
            p.MainForm.clear();
        }
        p.Classes.RemoveName(name);
        const int line = IndexOfLineName(p.AUTO, name);
        if (line >= 0)
            p.AUTO.removeAt(line);
        // Sent once the project no longer holds the class, so a listener that reads the project
        // sees the final state.
        emit ClassRemoved(name);
        emit BeginEditProject();
    }
}

// ---- Page2: pictures

void TProjectOptionsPage::FillImagesList()
{
    listImages->clear();
    if (!FProject)
        return;
    // Pictures and icons go into the same list with the same image. A row keeps the server's name
    // and its kind, as the caption shows neither the exact bytes nor the kind.
    const auto add = [this](const TImageItems &items, TProjectNodeKind kind) {
        for (const auto &item : items) {
            auto *row = new QListWidgetItem(FImages.value(ProjectImages::Picture), ToUnicode(item->Name));
            row->setData(RowNameRole, item->Name);
            row->setData(RowKindRole, int(kind));
            listImages->addItem(row);
        }
    };
    add(FProject->Images, TProjectNodeKind::Picture);
    add(FProject->Icons, TProjectNodeKind::Icon);
    // The icon and logo boxes on the settings page offer the same pictures, so they are refreshed
    // along with the list.
    FillPictureChoices();
}

// Compares the stored bytes and takes the first match. Making the row current also shows its
// preview through currentItemChanged. A name that is not in the list leaves the selection alone.
void TProjectOptionsPage::SelectImage(const QByteArray &name)
{
    for (int i = 0; i < listImages->count(); ++i)
        if (listImages->item(i)->data(RowNameRole).toByteArray() == name) {
            listImages->setCurrentRow(i);
            return;
        }
}

// The image and its name are dropped together. SaveSelectedImage relies on FPreviewName to tell
// whose image is shown.
void TProjectOptionsPage::ClearPreview()
{
    imgPreview->setPixmap(QPixmap());
    FPreviewName.clear();
}

// Loads the selected picture into the preview. Without a selection, or when the project no longer
// has the name, what is shown stays.
void TProjectOptionsPage::ShowPreview()
{
    QListWidgetItem *row = listImages->currentItem();
    if (!FProject || !row)
        return;
    const QByteArray name = row->data(RowNameRole).toByteArray();
    // Pictures are searched before icons, so a name found in both counts as a picture. The result
    // also tells ProjectPictureImage below whether to read the data as an icon.
    const bool picture = FProject->FindImage(name) != nullptr;
    const TImageItem *item = picture ? FProject->FindImage(name) : FProject->FindIcon(name);
    if (!item)
        return;
    // A picture that cannot be read (or is larger than the readers allow) leaves the preview as it was.
    const QImage image = ProjectPictureImage(item->Data(), !picture);
    if (image.isNull())
        return;
    imgPreview->setPixmap(QPixmap::fromImage(image));
    // Set just after the image was replaced, so the name and the image shown belong together.
    FPreviewName = name;
}

// Removes the selected picture from the project, the list and the preview. The question comes
// first; after a no, nothing has been announced or changed.
void TProjectOptionsPage::DeleteSelectedImage()
{
    QListWidgetItem *row = listImages->currentItem();
    if (!FProject || !row)
        return;
    const QByteArray name = row->data(RowNameRole).toByteArray();
    // Nothing brings a deleted picture back.
    if (!AskYesNo(QStringLiteral("Delete picture '%1'?").arg(ToUnicode(name))))
        return;
    emit BeginEditProject();
    ClearPreview();
    TProjectNodeKind kind = TProjectNodeKind::Picture;
    // A negative result means the name is not among the pictures, so the icons are tried next. If
    // neither has it, the row stays and no removal is reported.
    if (FProject->Images.RemoveName(name) < 0) {
        kind = TProjectNodeKind::Icon;
        if (FProject->Icons.RemoveName(name) < 0)
            return;
    }
    {
        // No other picture takes the deleted one's place in the preview.
        const QSignalBlocker blocker(listImages);
        delete row;
        listImages->setCurrentRow(-1);
    }
    // The kind tells the listener which of the two collections lost the name.
    emit PictureRemoved(kind, name);
}

// Writes the selected picture to a file the user names, as ICO for an icon and as BMP for anything
// else.
void TProjectOptionsPage::SaveSelectedImage()
{
    QListWidgetItem *row = listImages->currentItem();
    if (!FProject || !row)
        return;
    const QByteArray name = row->data(RowNameRole).toByteArray();
    const bool icon = FProject->FindImage(name) == nullptr;
    const QString filter = QtFilter(icon ? QStringLiteral("Icons (*.ico)|*.ico") : QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    const QString extension = icon ? QStringLiteral(".ico") : QStringLiteral(".bmp");
    const QFileInfo info(ToUnicode(name));
    // The preview still shows another picture when this one could not be read.
    if (FPreviewName != name)
        throw ETolvanUserError(QString::fromLatin1(UnknownImageFormat));
    // Proposes the picture's name without its last suffix plus the one of the format:
    // "logo.big.png" becomes "logo.big.bmp" for a picture.
    const QString file = Prompts.SaveFile(filter, info.completeBaseName() + extension);
    if (file.isEmpty())
        return;
    // What is saved is what the preview shows.
    const QPixmap shown = imgPreview->pixmap();
    // The format is passed explicitly, so it follows the kind of picture and not the suffix the
    // user typed. An empty preview is refused with the same message as a failed write.
    if (shown.isNull() || !shown.save(file, icon ? "ICO" : "BMP"))
        throw ETolvanUserError(QStringLiteral("Can't save the picture to '%1'").arg(file));
}

// ---- Page3: string tables

void TProjectOptionsPage::FillLocales()
{
    cmbLocales->clear();
    if (!FProject)
        return;
    for (const auto &table : FProject->StringTables)
        cmbLocales->addItem(ToUnicode(table->Locale));
    if (cmbLocales->count() > 0) {
        cmbLocales->setCurrentIndex(0);
        // Needed as a separate call: selecting by code does not send the signal that fills the
        // strings after a user's choice.
        FillResStrings(ServerText(cmbLocales->itemText(0)));
    }
}

// Shows the strings of one locale. The view is emptied first, so a locale the project does not
// know leaves it blank.
void TProjectOptionsPage::FillResStrings(const QByteArray &locale)
{
    lstResStrings->clear();
    if (!FProject)
        return;
    const int index = FProject->IndexOfStringTable(locale);
    if (index < 0)
        return;
    for (const QByteArray &line : FProject->StringTables.Items(index)->Strings) {
        // A line holds the ID and the text: "MSG1=Hello" fills the columns with "MSG1" and
        // "Hello".
        const auto [id, text] = SplitProjectLine(line);
        new QTreeWidgetItem(lstResStrings, {ToUnicode(id), ToUnicode(text)});
    }
}

// Empty when nothing is selected, which the callers read as having no locale to work on.
QByteArray TProjectOptionsPage::SelectedLocale() const
{
    return cmbLocales->currentIndex() < 0 ? QByteArray() : ServerText(cmbLocales->currentText());
}

// Points into the project's own list, so a change through the result changes the project. Null
// without a project, without a selected locale or when the locale has no table. It must not be
// kept beyond the life of that table.
QList<QByteArray> *TProjectOptionsPage::SelectedStrings() const
{
    const QByteArray locale = SelectedLocale();
    const int index = FProject && !locale.isEmpty() ? FProject->IndexOfStringTable(locale) : -1;
    return index < 0 ? nullptr : &FProject->StringTables.Items(index)->Strings;
}

void TProjectOptionsPage::NewLocale()
{
    if (!FProject)
        return;
    // The form is kept and used again, so the name typed last time is cleared first.
    FNewLocaleForm->SetLocaleName(QByteArray());
    if (FNewLocaleForm->exec() != QDialog::Accepted)
        return;
    const QByteArray locale = FNewLocaleForm->LocaleName();
    // This match ignores case: with "en" in the list, "EN" adds nothing. An empty name is dropped
    // in the same way, without a message.
    if (locale.isEmpty() || cmbLocales->findText(ToUnicode(locale), Qt::MatchFixedString) >= 0)
        return;
    emit BeginEditProject();
    FProject->StringTables.Add()->Locale = locale;
    cmbLocales->addItem(ToUnicode(locale));
    cmbLocales->setCurrentIndex(cmbLocales->count() - 1);
    // A new locale has no strings yet, so emptying the view is all the filling it needs.
    lstResStrings->clear();
    FillLocaleChoice();
    emit LocaleAdded(locale);
}

// Deletes the selected locale and its table, then moves on to the first one left. A locale without
// strings goes without a question, as nothing is lost.
void TProjectOptionsPage::DeleteLocale()
{
    const QByteArray locale = SelectedLocale();
    if (!FProject || locale.isEmpty())
        return;
    const int index = FProject->IndexOfStringTable(locale);
    // Nothing brings the strings of a deleted locale back.
    if (index >= 0 && !FProject->StringTables.Items(index)->Strings.isEmpty()
        && !AskYesNo(QStringLiteral("Delete locale '%1' with its strings?").arg(ToUnicode(locale))))
        return;
    emit BeginEditProject();
    if (index >= 0)
        FProject->StringTables.Delete(index);
    // The default locale names no deleted locale.
    if (FProject->MainLocale == locale)
        FProject->MainLocale.clear();
    cmbLocales->removeItem(cmbLocales->currentIndex());
    // Comes after the table and a matching MainLocale are gone; called earlier it would still
    // offer the deleted locale.
    FillLocaleChoice();
    emit LocaleRemoved(locale);
    // After the removal the first locale left is selected, and its strings are loaded directly
    // because selecting by code does not do so.
    if (cmbLocales->count() > 0) {
        cmbLocales->setCurrentIndex(0);
        FillResStrings(ServerText(cmbLocales->itemText(0)));
    }
}

// Adds a string to the selected locale, in the project's list and in the view.
void TProjectOptionsPage::NewString()
{
    QList<QByteArray> *strings = SelectedStrings();
    if (!strings) {
        // Strings belong to a locale: the user learns what to do first.
        if (FProject && !FReadOnly)
            throw ETolvanUserError(QStringLiteral("There is no locale to add the string to: add one with New locale first."));
        return;
    }
    // Clears what the form holds from its last use, since NewString and EditString share it.
    FStringResourceForm->SetValues(QByteArray(), QByteArray());
    if (FStringResourceForm->exec() != QDialog::Accepted)
        return;
    const QByteArray id = FStringResourceForm->Id();
    // An ID may stand once per locale, because edits and deletions find their line by it. The
    // check comes before the list is touched, so a refusal leaves no trace.
    if (IndexOfLineName(*strings, id) >= 0)
        throw ETolvanUserError(QStringLiteral("Resource with such ID already exists!"));
    strings->append(id + '=' + FStringResourceForm->Value());
    auto *row = new QTreeWidgetItem(lstResStrings, {ToUnicode(id), ToUnicode(FStringResourceForm->Value())});
    lstResStrings->setCurrentItem(row);
    emit BeginEditProject();
}

// Replaces a string's ID, text or both. The test for read-only stands here because SetReadOnly
// does not disable the view.
void TProjectOptionsPage::EditString(QTreeWidgetItem *row)
{
    QList<QByteArray> *strings = SelectedStrings();
    if (!strings || !row || FReadOnly)
        return;
    // Looked up with the ID as it was before the dialog; afterwards the row may be given another
    // one.
    const int line = IndexOfLineName(*strings, ServerText(row->text(0)));
    FStringResourceForm->SetValues(ServerText(row->text(0)), ServerText(row->text(1)));
    if (FStringResourceForm->exec() != QDialog::Accepted)
        return;
    const QByteArray id = FStringResourceForm->Id();
    const int held = IndexOfLineName(*strings, id);
    if (held >= 0 && held != line)
        throw ETolvanUserError(QStringLiteral("Resource with such ID already exists!"));
    const QByteArray entry = id + '=' + FStringResourceForm->Value();
    // The line keeps its place in the project's list. A row that had no line gets one at the end.
    if (line >= 0)
        (*strings)[line] = entry;
    else
        strings->append(entry);
    // With sorting on, a new ID can move the row; the pointer stays valid, so the second column
    // still goes to the right one.
    row->setText(0, ToUnicode(id));
    row->setText(1, ToUnicode(FStringResourceForm->Value()));
    emit BeginEditProject();
}

void TProjectOptionsPage::DeleteString()
{
    QList<QByteArray> *strings = SelectedStrings();
    QTreeWidgetItem *row = lstResStrings->currentItem();
    if (!strings || !row)
        return;
    // The ID is read from the row before the row is deleted.
    const int line = IndexOfLineName(*strings, ServerText(row->text(0)));
    if (line >= 0)
        strings->removeAt(line);
    delete row;
    emit BeginEditProject();
}

// ---- Pages 4 to 8

void TProjectOptionsPage::FillNameList(QListWidget *list, const QList<QByteArray> &names,
                                       const std::function<int(const QByteArray &)> &image)
{
    if (!FProject)
        return;
    // Painting is held back while the rows are added, so a long list is drawn once and not row by
    // row.
    list->setUpdatesEnabled(false);
    list->clear();
    for (const QByteArray &name : names) {
        const int index = image(name);
        // A negative image number gives a row without an icon. Passing the list as parent appends
        // the row to it.
        auto *row = new QListWidgetItem(index < 0 ? QIcon() : FImages.value(index), ToUnicode(name), list);
        row->setData(RowNameRole, name);
    }
    list->setUpdatesEnabled(true);
}

void TProjectOptionsPage::FillClassList()
{
    // The test is needed here although FillNameList has one too: the names are read from the
    // project as an argument, before that method gets to run. The four fill methods below do the
    // same for this reason.
    if (FProject)
        FillNameList(listClasses, NamesOf(FProject->Classes), [this](const QByteArray &name) {
            // The host is asked for each class, so form classes can carry an image of their own.
            return AddedClassImage(FHost.IsFormClass(name));
        });
}

void TProjectOptionsPage::FillIncludesList()
{
    if (FProject)
        FillNameList(listIncludes, NamesOf(FProject->Includes), [](const QByteArray &) { return ProjectImages::Include; });
}

// Here the image depends on the routine's name, so it is worked out row by row; the lists of
// includes, CSP pages and globals use one fixed image each.
void TProjectOptionsPage::FillRoutinesList()
{
    if (FProject)
        FillNameList(listRoutines, NamesOf(FProject->Routines),
                     [](const QByteArray &name) { return RoutineImage(name, true); });
}

void TProjectOptionsPage::FillProjectCSPList()
{
    if (FProject)
        FillNameList(listCSP, NamesOf(FProject->CSP), [](const QByteArray &) { return ProjectImages::CSPPage; });
}

void TProjectOptionsPage::FillGlobalsList()
{
    if (FProject)
        FillNameList(listGlobals, NamesOf(FProject->Globals), [](const QByteArray &) { return ProjectImages::Global; });
}
