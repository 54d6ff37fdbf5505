/*
 * Runs the server's open and save windows: the components at the end hold the settings, and
 * RunForm builds a window, prepares it, runs it through RunModal and reads its check box and file
 * type back. The window shares the component's list of names by reference, and an accepted OK
 * replaces that list. Listings come from the model into FListed, and each row of the tree carries
 * its index into that list, so the two must be refilled together. Prepare has to run before the
 * window is shown, because it sets the filter and makes the first listing, while showEvent adds
 * the location entry and the name history. The two free functions at the end wrap the components
 * for callers that have a shell.
 */
#include "editors/routines/view/cachedialog.h"

#include "shell/studioshell.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/messageboxes.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The row keeps its index into FListed here because row and index can differ: a newly created
// folder is inserted at the top of the tree but appended to FListed.
constexpr int ItemIndexRole = Qt::UserRole + 1;

bool IsMask(const QByteArray &text) { return text.contains('*') || text.contains('?'); }

} // namespace

// A default-constructed QSize is invalid, which showEvent tests, so the first window keeps the
// constructor's 560 by 360. Being static, the size is shared by open and save windows for the life
// of the process.
QSize TCacheDialogForm::FRememberedSize;

// ---------------------------------------------------------------- the window

TCacheDialogForm::TCacheDialogForm(TMConnect &connection, bool saveDialog, QList<QByteArray> &chosen, QWidget *parent)
    : QDialog(parent), FConnection(connection), FNotifier(connection.Notify()), FModel(connection, saveDialog),
      FSave(saveDialog), FChosen(chosen)
{
    setObjectName(QStringLiteral("CustomCacheDialogForm"));
    resize(560, 360);

    auto *grid = new QGridLayout(this);
    auto *lookIn = new QLabel(QStringLiteral("Look &in:"), this);
    FFolderLocation = new QComboBox(this);
    FFolderLocation->setObjectName(QStringLiteral("cbFolderLocation"));
    lookIn->setBuddy(FFolderLocation);
    FUpLevel = new QToolButton(this);
    FUpLevel->setObjectName(QStringLiteral("sbUpLevel"));
    FUpLevel->setText(QStringLiteral("Up"));
    FUpLevel->setToolTip(QStringLiteral("Up One Level"));
    FUpLevel->setAccessibleName(QStringLiteral("Up One Level"));
    FUpLevel->setEnabled(false);
    FNewCSPFolder = new QToolButton(this);
    FNewCSPFolder->setObjectName(QStringLiteral("sbNewCSPFolder"));
    FNewCSPFolder->setText(QStringLiteral("New"));
    FNewCSPFolder->setToolTip(QStringLiteral("New CSP Folder"));
    FNewCSPFolder->setAccessibleName(QStringLiteral("New CSP Folder"));
    FNewCSPFolder->setEnabled(false);
    FViewType = new QToolButton(this);
    FViewType->setObjectName(QStringLiteral("sbViewType"));
    FViewType->setText(QStringLiteral("View"));
    FViewType->setToolTip(QStringLiteral("View Menu"));
    FViewType->setAccessibleName(QStringLiteral("View Menu"));
    FViewType->setPopupMode(QToolButton::InstantPopup);
    auto *top = new QHBoxLayout;
    top->addWidget(lookIn);
    top->addWidget(FFolderLocation, 1);
    top->addWidget(FUpLevel);
    top->addWidget(FNewCSPFolder);
    top->addWidget(FViewType);
    grid->addLayout(top, 0, 0, 1, 3);

    FItems = new QTreeWidget(this);
    FItems->setObjectName(QStringLiteral("lvItems"));
    FItems->setAccessibleName(QStringLiteral("Server items"));
    FItems->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    FItems->setRootIsDecorated(false);
    FItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view styles: icons large or small, a list of names, or details with the Type column.
    auto *viewMenu = new QMenu(FViewType);
    auto *styles = new QActionGroup(viewMenu);
    const struct
    {
        const char *name, *text;
        int iconSize;
        bool details;
    } views[] = {{"miLargeIcons", "Lar&ge Icons", 32, false},
                 {"miSmallIcons", "S&mall Icons", 16, false},
                 {"miList", "&List", 16, false},
                 {"miDetails", "&Details", 16, true}};
    for (const auto &v : views) {
        QAction *action = viewMenu->addAction(QString::fromLatin1(v.text));
        action->setObjectName(QString::fromLatin1(v.name));
        action->setCheckable(true);
        // The comparison goes through QByteArray because == on two char pointers would compare
        // addresses. setChecked does not emit triggered, so the list look is set by hand after the
        // loop and must match the style checked here.
        action->setChecked(QByteArray(v.name) == "miList");
        styles->addAction(action);
        // Both values are copied for the lambda, which runs long after the loop variable and the
        // views array are gone.
        const int size = v.iconSize;
        const bool details = v.details;
        connect(action, &QAction::triggered, this, [this, size, details] {
            FItems->setIconSize(QSize(size, size));
            FItems->setHeaderHidden(!details);
            FItems->setColumnHidden(1, !details);
        });
    }
    FViewType->setMenu(viewMenu);
    FItems->setHeaderHidden(true); // the list style at start
    FItems->setColumnHidden(1, true);
    grid->addWidget(FItems, 1, 0, 1, 3);

    auto *nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    FFileName = new QComboBox(this);
    FFileName->setObjectName(QStringLiteral("cbFileName"));
    FFileName->setEditable(true);
    // Enter in the edit field must not add an entry of its own; the entries come from FillHistory
    // alone.
    FFileName->setInsertPolicy(QComboBox::NoInsert);
    nameLabel->setBuddy(FFileName);
    FOK = new QPushButton(this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(FFileName, 2, 1);
    grid->addWidget(FOK, 2, 2);

    auto *typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    FFileTypes = new QComboBox(this);
    FFileTypes->setObjectName(QStringLiteral("cbFileTypes"));
    typeLabel->setBuddy(FFileTypes);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(FFileTypes, 3, 1);
    grid->addWidget(FCancel, 3, 2);

    FDispSystemItems = new QCheckBox(QStringLiteral("Do not display items from other namespaces"), this);
    FDispSystemItems->setObjectName(QStringLiteral("cbDispSystemItems"));
    FOptionsButton = new QPushButton(QStringLiteral("Options..."), this);
    FOptionsButton->setObjectName(QStringLiteral("btnOptions"));
    FOptionsButton->hide();
    grid->addWidget(FDispSystemItems, 4, 0, 1, 2);
    grid->addWidget(FOptionsButton, 4, 2);

    AskFolderName = [this](QString &name) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("Create folder"), QStringLiteral("Enter folder name"),
                                     QLineEdit::Normal, QStringLiteral("New Folder"), &ok);
        return ok;
    };
    FHistory = TCacheDialogModel::ReadHistory();

    // currentIndexChanged also fires when code sets the index, and Prepare relies on this for the
    // first listing. Code that fills the box without wanting a listing has to block its signals.
    connect(FFileTypes, &QComboBox::currentIndexChanged, this, [this] { FileTypesChange(); });
    connect(FFileName, &QComboBox::activated, this, [this] { FileNameClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A mask in the name box survives clicks in the list. OKClick replaces it with the selected
    // names when something is selected.
    connect(FItems, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!IsMask(FromUnicode(FFileName->currentText())))
            SelectionToNameBox();
    });
    connect(FItems, &QTreeWidget::itemDoubleClicked, this, [this] { ItemsDoubleClick(); });
    connect(FNewCSPFolder, &QToolButton::clicked, this, [this] { NewCSPFolderClick(); });
    connect(FUpLevel, &QToolButton::clicked, this, [this] { UpLevelClick(); });
    // activated fires only for a choice by the user, so the setCurrentIndex calls in showEvent,
    // OpenCspFolder and FolderLocationClick start no listing of their own. currentIndexChanged
    // fires for those too and keeps the folder buttons in step.
    connect(FFolderLocation, &QComboBox::activated, this, [this](int index) { FolderLocationClick(index); });
    connect(FFolderLocation, &QComboBox::currentIndexChanged, this, [this] { UpdateFolderButtons(); });
    connect(FDispSystemItems, &QCheckBox::clicked, this, [this] { DispSystemItemsClick(); });
    connect(FOptionsButton, &QPushButton::clicked, this, [this] {
        if (FOptionsForm)
            if (auto *dialog = qobject_cast<QDialog *>(FOptionsForm))
                dialog->exec();
    });
}

TCacheDialogForm::~TCacheDialogForm() = default;

// filterIndex counts from 1. With 0, or a number beyond the types, no type is chosen and nothing
// is listed until the user picks a type or enters a mask.
void TCacheDialogForm::Prepare(const QString &caption, bool multiSelect, const QString &okCaption,
                               const QString &filter, int filterIndex, bool hideOtherNamespaces, QWidget *optionsForm)
{
    setWindowTitle(caption);
    FItems->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // The accept button always says what it does ("OK" when the caller named nothing).
    const QString ok = okCaption.isEmpty() ? QStringLiteral("OK") : okCaption;
    FOK->setText(ok);
    // The accessible name drops the mnemonic mark, so "&Open" is announced as "Open".
    FOK->setAccessibleName(QString(ok).remove(QLatin1Char('&')));
    FOptionsForm = optionsForm;
    FOptionsButton->setVisible(optionsForm != nullptr);
    FModel.SetFilter(filter);
    {
        // The box selects its first entry by itself when filled. Signals are blocked so that this
        // lists nothing, and the index goes back to -1 so that choosing a type below is a real
        // change: with filterIndex 1, setting index 0 over an index already 0 would emit no signal
        // and leave the list empty.
        const QSignalBlocker block(FFileTypes);
        FFileTypes->clear();
        FFileTypes->addItems(FModel.Descriptions());
        FFileTypes->setCurrentIndex(-1);
    }
    std::sort(FChosen.begin(), FChosen.end());
    {
        const QSignalBlocker block(FDispSystemItems);
        FDispSystemItems->setChecked(hideOtherNamespaces);
    }
    // This has to be set before the type is chosen below, since that choice makes the first
    // listing.
    FModel.HideOtherNamespaces = hideOtherNamespaces;
    if (filterIndex > 0 && filterIndex <= FFileTypes->count())
        FFileTypes->setCurrentIndex(filterIndex - 1); // lists the items
    // The chosen names are selected where the list shows them.
    FItems->clearSelection();
    bool first = true;
    for (int i = 0; i < FItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = FItems->topLevelItem(i);
        if (FChosen.contains(FromUnicode(item->text(0)))) {
            item->setSelected(true);
            if (first)
                FItems->scrollToItem(item);
            first = false;
        }
    }
    // The name box is written last because selecting rows above may already have changed it
    // through itemSelectionChanged.
    QStringList names;
    for (const QByteArray &name : FChosen)
        names.append(ToUnicode(name));
    FFileName->setEditText(names.join(QLatin1Char(' ')));
}

void TCacheDialogForm::showEvent(QShowEvent *event)
{
    // Resizing before the base class handler lets the window appear in the size it had when a
    // dialog was last closed.
    if (FRememberedSize.isValid())
        resize(FRememberedSize);
    FHistory = TCacheDialogModel::ReadHistory();
    const QString ns = ToUnicode(FModel.NameSpace());
    // A window can receive more than one show event, so the namespace is added only when the box
    // lacks it. It must stay entry 0: the other methods take index 0 to mean the namespace and
    // higher ones to mean CSP folders.
    if (FFolderLocation->findText(ns) < 0)
        FFolderLocation->addItem(ns);
    FFolderLocation->setCurrentIndex(0);
    FNewCSPFolder->setVisible(FModel.CspMode());
    FillHistory();
    FFileName->setFocus();
    QDialog::showEvent(event);
}

// accept, reject and closing the window all end here, so the size is remembered after a cancel as
// well.
void TCacheDialogForm::done(int result)
{
    FRememberedSize = size();
    QDialog::done(result);
}

QByteArray TCacheDialogForm::CurrentMaskText() const
{
    // With no type chosen the index is -1 and the mask is empty. The upper bound guards against a
    // box and model that disagree in length.
    const int type = FFileTypes->currentIndex();
    return type >= 0 && type < FModel.MaskTexts().size() ? FModel.MaskTexts()[type] : QByteArray();
}

void TCacheDialogForm::FillHistory()
{
    // Prepare triggers this before the window has been shown, and there it does nothing; showEvent
    // calls it again once the window appears.
    if (!isVisible() && !testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    // Clearing an editable box also clears its text, so what the user typed is saved first and put
    // back after the entries are replaced. The signals stay blocked meanwhile.
    const QString text = FFileName->currentText();
    const QSignalBlocker block(FFileName);
    FFileName->clear();
    FFileName->addItems(TCacheDialogModel::HistoryFor(FHistory, CurrentMaskText()));
    FFileName->setEditText(text);
}

void TCacheDialogForm::FileTypesChange()
{
    ListItems(CurrentMaskText());
    FillHistory();
}

void TCacheDialogForm::ListItems(const QByteArray &maskText)
{
    TBusyCursor busy;
    FItems->clear();
    FListed.clear();
    FListed = FModel.ListItems(maskText, FFileTypes->currentIndex());
    for (qsizetype i = 0; i < FListed.size(); ++i) {
        auto *item = new QTreeWidgetItem(FItems, {ToUnicode(FListed[i].Caption), FListed[i].TypeText()});
        item->setData(0, ItemIndexRole, int(i));
    }
}

// selectedItems promises no order, so the items are sorted by row. The names then reach the name
// box, and later the caller, in the order the user sees them.
QList<QTreeWidgetItem *> TCacheDialogForm::SelectedItems() const
{
    QList<QTreeWidgetItem *> items = FItems->selectedItems();
    std::sort(items.begin(), items.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return FItems->indexOfTopLevelItem(a) < FItems->indexOfTopLevelItem(b);
    });
    return items;
}

// Gives null for a null item or an index outside FListed. The pointer refers into FListed and is
// good only until that list is refilled or appended to.
const TDialogItem *TCacheDialogForm::ItemOf(const QTreeWidgetItem *item) const
{
    const int index = item ? item->data(0, ItemIndexRole).toInt() : -1;
    return index >= 0 && index < FListed.size() ? &FListed[index] : nullptr;
}

void TCacheDialogForm::SelectionToNameBox()
{
    const QList<QTreeWidgetItem *> selected = SelectedItems();
    // A caption may go to the name box when its item has no record, or is a CSP page or a Csr
    // item. Other records, such as folders, are opened rather than chosen, so their captions are
    // left out.
    auto takes = [this](const QTreeWidgetItem *item) {
        const TDialogItem *listed = ItemOf(item);
        return !listed || !listed->HasRecord || listed->Kind == TDialogItemKind::CspPage
            || listed->Kind == TDialogItemKind::Csr;
    };
    if (selected.size() > 1) {
        QList<QByteArray> captions;
        for (QTreeWidgetItem *item : selected)
            if (takes(item))
                captions.append(FromUnicode(item->text(0)));
        FFileName->setEditText(ToUnicode(TCacheDialogModel::JoinChosen(captions)));
    } else if (selected.size() == 1 && takes(selected.first())) {
        FFileName->setEditText(selected.first()->text(0));
    } else if (!FModel.CspMode()) {
        FFileName->setEditText(QString());
    }
}

void TCacheDialogForm::FileNameClick()
{
    const QString text = FFileName->currentText();
    // A mask picked from the history lists its matches; any other entry selects the first row
    // whose caption begins with it, compared case-sensitively.
    if (IsMask(FromUnicode(text))) {
        ListItems(FromUnicode(text));
        return;
    }
    for (int i = 0; i < FItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = FItems->topLevelItem(i);
        if (item->text(0).startsWith(text)) {
            FItems->clearSelection();
            item->setSelected(true);
            FItems->scrollToItem(item);
            return;
        }
    }
}

// In CSP mode a page or Csr item is taken as if OK were pressed, and any other record is opened as
// a folder. Elsewhere the double click counts as OK when the name box holds text, which the
// selection has normally put there.
void TCacheDialogForm::ItemsDoubleClick()
{
    const QList<QTreeWidgetItem *> selected = SelectedItems();
    const TDialogItem *listed = selected.size() == 1 ? ItemOf(selected.first()) : nullptr;
    if (listed && listed->HasRecord && FModel.CspMode()) {
        if (listed->Kind == TDialogItemKind::CspPage || listed->Kind == TDialogItemKind::Csr)
            OKClick();
        else
            OpenCspFolder(listed->Url);
        return;
    }
    if (!FFileName->currentText().isEmpty())
        OKClick();
}

// Trimming removes the indent that OpenCspFolder puts before a folder's entry to show its depth.
QByteArray TCacheDialogForm::CurrentFolder() const { return FromUnicode(FFolderLocation->currentText()).trimmed(); }

void TCacheDialogForm::ListCspFolder(const QByteArray &url)
{
    TBusyCursor busy;
    FItems->clear();
    // The url can be a reference to the Url of an entry in FListed, as it is after a double click.
    // This assignment releases that entry, so url must not be read afterwards, here or in
    // OpenCspFolder.
    FListed = FModel.ListCspFolder(url);
    for (qsizetype i = 0; i < FListed.size(); ++i) {
        auto *item = new QTreeWidgetItem(FItems, {ToUnicode(FListed[i].Caption), FListed[i].TypeText()});
        item->setData(0, ItemIndexRole, int(i));
    }
}

void TCacheDialogForm::OpenCspFolder(const QByteArray &url)
{
    if (FFolderLocation->count() == 0)
        FFolderLocation->addItem(ToUnicode(FModel.NameSpace()));
    // The indent grows by two spaces per level: with only the namespace in the box the depth is 1
    // and the folder gets two spaces, and a folder opened inside it gets four.
    const int depth = FFolderLocation->count();
    FFolderLocation->addItem(QString(2 * depth, QLatin1Char(' ')) + ToUnicode(url));
    FFolderLocation->setCurrentIndex(FFolderLocation->count() - 1);
    ListCspFolder(url);
    // The name box keeps only a file name: it is saved into the folder now shown.
    QString name = FFileName->currentText();
    // Both kinds of slash count as separators: "/csp/user/a.csp" becomes "a.csp". Without a
    // separator lastIndexOf gives -1, so mid starts at 0 and the whole name stays.
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    FFileName->setEditText(name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1));
    UpdateFolderButtons();
}

void TCacheDialogForm::FolderLocationClick(int index)
{
    if (index < 0 || index >= FFolderLocation->count())
        return;
    // The box holds the path from the namespace down to the folder shown, so entries below the
    // chosen one go. With three entries, choosing index 1 removes index 2 and lists the folder of
    // index 1.
    while (FFolderLocation->count() > index + 1)
        FFolderLocation->removeItem(FFolderLocation->count() - 1);
    FFolderLocation->setCurrentIndex(index);
    if (index == 0)
        ListItems("*.CSP");
    else
        ListCspFolder(CurrentFolder());
    UpdateFolderButtons();
}

void TCacheDialogForm::UpLevelClick()
{
    const int index = FFolderLocation->currentIndex();
    if (index > 0)
        FolderLocationClick(index - 1);
}

void TCacheDialogForm::UpdateFolderButtons()
{
    // Index 0 is the namespace itself, which has no level above it and is no CSP folder to create
    // another in.
    const bool below = FFolderLocation->currentIndex() > 0;
    FUpLevel->setEnabled(below);
    FNewCSPFolder->setEnabled(below);
}

void TCacheDialogForm::DispSystemItemsClick()
{
    FModel.HideOtherNamespaces = FDispSystemItems->isChecked();
    // In a namespace with '%' in its name the new setting is stored in the model but the list is
    // not read again.
    if (!FModel.NameSpace().contains('%'))
        FileTypesChange();
}

void TCacheDialogForm::NewCSPFolderClick()
{
    QString name;
    if (!AskFolderName(name) || name.isEmpty())
        return;
    try {
        const TDialogItem folder =
            FModel.CreateCspFolder(CurrentFolder(), FromUnicode(name));
        // An empty caption is the model's sign that the folder was not created; a raised
        // ETolvanException is reported through the same notifier.
        if (folder.Caption.isEmpty()) {
            FNotifier.inform(QStringLiteral("Folder %1 is not created").arg(name));
            return;
        }
        FListed.append(folder);
        auto *item = new QTreeWidgetItem({ToUnicode(folder.Caption), folder.TypeText()});
        // The index is that of the appended record, not of the row: with five items listed, the
        // new folder stands in row 0 and carries index 5.
        item->setData(0, ItemIndexRole, int(FListed.size() - 1));
        FItems->insertTopLevelItem(0, item);
    } catch (const ETolvanException &e) {
        FNotifier.inform(e.message());
    }
}

// Returns true only after closing the window with at least one name. On a false return the window
// stays open, either relisted by a mask or after a message, and FChosen is not replaced.
bool TCacheDialogForm::OKClick()
{
    const QList<QTreeWidgetItem *> selected = SelectedItems();
    QByteArray text = FromUnicode(FFileName->currentText()).trimmed();
    // The history takes a single entry, masks included, before the name is checked, so a name
    // refused below is still remembered. It is written out only when the push changed it. A
    // multiple selection is not recorded.
    if (selected.size() < 2 && !text.isEmpty()) {
        const QStringList pushed = TCacheDialogModel::PushHistory(FHistory, ToUnicode(text));
        if (pushed != FHistory) {
            FHistory = pushed;
            TCacheDialogModel::WriteHistory(FHistory);
            FillHistory();
        }
    }
    // A mask with nothing selected asks for a new listing, not for a file. With rows selected the
    // mask gives way to their names further down.
    if (IsMask(text) && selected.isEmpty()) {
        ListItems(text);
        return false;
    }
    // At the namespace entry there is no folder to put the name in, so a save needs a path typed
    // from '/' or a folder opened first.
    if (FModel.CspMode() && FSave && FFolderLocation->currentIndex() == 0 && !text.startsWith('/')) {
        FNotifier.inform(QStringLiteral("Select CSP application to save the file in"));
        return false;
    }
    if ((text.isEmpty() || IsMask(text)) && !selected.isEmpty()) {
        SelectionToNameBox();
        text = FromUnicode(FFileName->currentText()).trimmed();
    }
    if (text.isEmpty())
        return false;

    QList<QByteArray> chosen;
    // Several names stand in quotes, joined by commas, whether chosen in the list or typed.
    const bool several = selected.size() > 1 || text.startsWith('"');
    for (QByteArray name : TCacheDialogModel::SplitNames(text, several)) {
        name = FModel.CompleteName(name, FFileTypes->currentIndex());
        // A bare name goes into the folder shown: "page.csp" with "/csp/user" open becomes
        // "/csp/user/page.csp".
        if (FModel.CspMode() && !name.contains('/'))
            name = CurrentFolder() + '/' + name;
        for (const TDialogItem &item : FListed)
            if (item.HasRecord && item.Caption == StripExtension(name))
                name = item.Url;
        try {
            TCacheDialogModel::CheckItemName(name);
            // Only the open window insists that the item exists; for a save,
            // TCacheSaveDialog::Execute makes that test afterwards in order to ask about
            // replacing.
            if (!FSave && !FModel.ServerItemExists(name)) {
                FNotifier.inform(QStringLiteral("File %1 does not exist.").arg(ToUnicode(name)));
                continue;
            }
        } catch (const ETolvanException &e) {
            // A refused name or a server that did not answer: the name is not taken.
            FNotifier.inform(e.message());
            continue;
        }
        chosen.append(name);
    }
    // Names that failed were reported and skipped one by one, and the window closes with the rest.
    // It stays open only when none is left.
    if (chosen.isEmpty())
        return false;
    // FChosen refers to the component's own list, so this is how the result leaves the window. It
    // comes before accept, which ends the modal run.
    FChosen = chosen;
    accept();
    return true;
}

// ---------------------------------------------------------------- the components

TCustomCacheDialog::TCustomCacheDialog(TMConnect &connection, bool saveDialog)
    : FConnection(connection), FSave(saveDialog)
{
    RunModal = [](TCacheDialogForm &form) { return form.exec(); };
}

TCustomCacheDialog::~TCustomCacheDialog() = default;

void TCustomCacheDialog::SetFileName(const QByteArray &name)
{
    FFiles.clear();
    if (!name.isEmpty())
        FFiles.append(name);
}

bool TCustomCacheDialog::RunForm()
{
    // The form works directly on FFiles: Prepare sorts it in place and shows its names, and an
    // accepted OK replaces it.
    TCacheDialogForm form(FConnection, FSave, FFiles, Parent);
    form.Prepare(Caption, MultiSelect, OKCaption, Filter, FilterIndex, DoNotDisplayNonNamspaceItems, OptionsForm);
    const bool ok = RunModal(form) == QDialog::Accepted;
    // The check box and type are read after a cancel too, so a changed check box is kept even when
    // no file was chosen. They must be read while the form still exists.
    DoNotDisplayNonNamspaceItems = form.DispSystemItems()->isChecked();
    FChosenType = form.FileTypes()->currentIndex();
    return ok;
}

bool TCustomCacheDialog::Execute()
{
    // The stored setting, when there is one, wins over the value the caller put in the field.
    bool stored = false;
    if (TCacheDialogModel::ReadDontUseOther(stored))
        DoNotDisplayNonNamspaceItems = stored;
    bool ok = false;
    try {
        ok = RunForm();
    } catch (const std::exception &) {
        // The setting is written on this path as well, then the exception goes on to the caller.
        // If the form failed before its check box was read back, this writes the value it started
        // with.
        TCacheDialogModel::WriteDontUseOther(DoNotDisplayNonNamspaceItems);
        throw;
    }
    TCacheDialogModel::WriteDontUseOther(DoNotDisplayNonNamspaceItems);
    return ok;
}

TCacheOpenDialog::TCacheOpenDialog(TMConnect &connection) : TCustomCacheDialog(connection, false)
{
    OKCaption = QStringLiteral("&Open");
    Caption = QStringLiteral("Open File");
    MultiSelect = true;
}

TCacheSaveDialog::TCacheSaveDialog(TMConnect &connection) : TCustomCacheDialog(connection, true)
{
    OKCaption = QStringLiteral("&Save");
    Caption = QStringLiteral("Save File");
    MultiSelect = false;
    AskReplace = [](const QString &question, const QString &caption) { return AskYesNo(question, caption); };
}

// Runs the form directly rather than through the base Execute, so the stored setting about other
// namespaces is neither read nor written for a save.
bool TCacheSaveDialog::Execute()
{
    if (!RunForm())
        return false;
    // The form and its model are gone by now, so a new model gets the same filter, which the type
    // index in FChosenType refers to.
    TCacheDialogModel model(FConnection, true);
    model.SetFilter(Filter);
    // Extensions are completed before the existence test, so the question concerns the name that
    // will really be written. FFiles already holds these names when the user declines to replace,
    // so callers should read it only after true.
    FFiles = model.ApplySaveExtensions(FFiles, DefaultExt, FChosenType);
    for (const QByteArray &name : FFiles)
        if (model.ServerItemExists(name)
            && !AskReplace(QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(ToUnicode(name)),
                           Caption))
            return false;
    return true;
}

void ForEachConfirmed(const QList<QByteArray> &names, const QString &question,
                      const std::function<int(const QString &question)> &ask,
                      const std::function<void(const QByteArray &name)> &act)
{
    // Once set by answer 1, no further question is asked. For names A, B and C with answers 2 and
    // then 1, A is skipped while B and C go to act. An answer other than 1, 2 or 3 acts on the
    // current name only.
    bool all = false;
    for (const QByteArray &name : names) {
        if (!all) {
            const int answer = ask(question.arg(ToUnicode(name)));
            if (answer == 3)
                break;
            if (answer == 2)
                continue;
            all = answer == 1;
        }
        act(name);
    }
}

std::optional<QByteArray> ServerSaveName(TStudioShell &shell, const QString &caption, const QString &filter,
                                         const QByteArray &fileName, int filterIndex, bool askReplace)
{
    TCacheSaveDialog dialog(shell.Connection());
    dialog.Caption = caption;
    dialog.Filter = filter;
    dialog.FilterIndex = filterIndex;
    dialog.Parent = shell.Window();
    dialog.SetFileName(fileName);
    // The existence test in Execute still asks the server; only the question is answered with yes,
    // leaving it to the caller.
    if (!askReplace)
        dialog.AskReplace = [](const QString &, const QString &) { return true; };
    dialog.RunModal = [&shell](TCacheDialogForm &form) { return shell.RunModal(form); };
    if (!dialog.Execute())
        return std::nullopt;
    return dialog.FileName();
}

std::optional<QList<QByteArray>> ServerOpenNames(TStudioShell &shell, const QString &caption,
                                                 const QString &okCaption, const QString &filter,
                                                 const QByteArray &fileName, bool multiSelect,
                                                 bool namespaceItemsOnly)
{
    TCacheOpenDialog dialog(shell.Connection());
    dialog.Caption = caption;
    dialog.OKCaption = okCaption;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.MultiSelect = multiSelect;
    // This is only a starting value: Execute overrides it when a stored setting exists.
    dialog.DoNotDisplayNonNamspaceItems = namespaceItemsOnly;
    dialog.Parent = shell.Window();
    dialog.SetFileName(fileName);
    dialog.RunModal = [&shell](TCacheDialogForm &form) { return shell.RunModal(form); };
    if (!dialog.Execute())
        return std::nullopt;
    return dialog.Files();
}
