/*
 * Connects a list of global names and a tree of global nodes to a server through the connection's
 * TGlobalServer. A name chosen in the list goes into the reference box, and ShowReference checks
 * that text, reads the node and makes it the tree's top item. Making an item current runs
 * ShowValue, which reads the value, fills the memos and writes the item's reference back into the
 * box. Children come in pages: the first when a node is expanded, later ones in place of a "..."
 * marker. SetNode writes to the reference in the box, while KillNode acts on the selected tree
 * item, so the two can have different targets.
 */
#include "editors/globals/view/globalsarea.h"

#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/vregistry.h"
#include "platform/gui/controlhelpers.h"
#include "shell/commandtable.h"
#include "shell/projectservice.h"
#include "shell/studioshell.h"
#include "platform/codepage.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/historycombo.h"

#include "platform/gui/commandids.h"
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data of a viewer node; the "..." marker has none.
constexpr int StemRole = Qt::UserRole;
// The key a page fetch continues from: ExpandGlobalNode reads it from the last child already
// shown.
constexpr int SubscriptRole = Qt::UserRole + 1;
// False keeps ShowValue from asking the server for a value the node does not have.
constexpr int HasValueRole = Qt::UserRole + 2;
// Unset on a new item, which reads as false, so the first expansion fetches; afterwards collapsing
// and reopening the node costs no request.
constexpr int FetchedRole = Qt::UserRole + 3;

// Not enough to recognise a marker by itself, because a node's text could be the same;
// IsMoreMarker also requires the missing stem.
const char *const MoreMarker = "...";
const char *const GlobalNodeFilter = "Global Node (*.glb)|*.glb";

// The order of the calls fixes the tab indexes, and the code that hides or shows the bit string
// page relies on its index being 2.
QPlainTextEdit *Memo(QTabWidget *pages, const QString &name, const QString &caption, const QString &accessible)
{
    auto *memo = new QPlainTextEdit(pages);
    memo->setObjectName(name);
    memo->setAccessibleName(accessible);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pages->addTab(memo, caption);
    return memo;
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    return button;
}

// A null item or one without a stem gives an empty array, so a caller that needs a real node must
// rule out the marker first.
QByteArray ItemStem(const QTreeWidgetItem *item) { return item ? item->data(0, StemRole).toByteArray() : QByteArray(); }

// Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter.
bool IsEnterKey(const QKeyEvent *key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

// The shell's window becomes the QObject parent and destroys the area with itself. The project
// link and the shell are kept as references, so both must outlive the area. FList is found here
// and not created, and Build already uses it.
TGlobalsArea::TGlobalsArea(TStudioShell &shell, const TServiceLink<TProjectService> &projects)
    : QObject(shell.Window()), FServer(GlobalServerOf(shell.Connection())),
      FList(shell.NavigatorTab(TNavigatorPage::Globals)->findChild<QTreeWidget *>(QStringLiteral("GlobalsListView"))),
      FConnection(shell.Connection()), FShell(shell), FNotifier(shell.Connection().Notify()), FProjects(projects)
{
    using P = TNavigatorPage;
    Build(shell.NavigatorTab(P::Globals)->findChild<QWidget *>(QStringLiteral("pnlGlobalsFilter")),
          shell.EditorPage(QStringLiteral("tsGlobalView")));
    QWidget *globalsPage = shell.NavigatorTab(P::Globals);

    // The list is loaded when its page is first shown.
    // (The page sits in the navigator's page stack, inside the navigator.)
    if (auto *navigator = qobject_cast<QTabWidget *>(globalsPage->parentWidget()->parentWidget()))
        connect(navigator, &QTabWidget::currentChanged, this, [this, &shell, navigator, globalsPage] {
            // Without an active connection nothing is marked as loaded, so the next switch to this
            // page tries again.
            if (navigator->currentWidget() != globalsPage || ListLoaded() || !FConnection.Active())
                return;
            shell.Commands().Run([this] { LoadGlobalList(); });
        });
    // The same test enables Delete and Save As, and it follows the current row, not the number of
    // selected rows.
    const auto selected = [this] { return !SelectedGlobal().isEmpty(); };
    shell.HookPageCommand(
        QList<TCommandId>{CommandId::tbDelete, CommandId::miDelete}, P::Globals, [this] { DeleteSelectedGlobal(); },
        selected);
    shell.HookPageCommand(
        CommandId::miSaveAs, P::Globals, [this] { SaveSelectedGlobalAs(); }, selected);
    // The enabling test above depends on the selection, so the commands have to be evaluated again
    // whenever it changes.
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [&shell] { shell.UpdateCommands(); });
    shell.HookCommand(CommandId::mmiDeleteGlobals,
                      [this, &shell] { DeleteGlobals(shell.CurrentPage() == P::Globals); });
    // Refresh All on this page reads the globals list again and leaves the class list alone.
    shell.HookPageCommand(CommandId::miRefreshAll, P::Globals, [this] { LoadGlobalList(); });
    // Refresh reads the viewer's global again.
    shell.HookPageCommand(
        CommandId::miRefreshClass, P::Globals, [this] { ShowReference(); },
        [this] { return !ReferenceBox()->currentText().trimmed().isEmpty(); });
}

void TGlobalsArea::ApplyViewerSettings(int fetchTimes, int maxLen, const QString &fontName, int fontSize)
{
    // The new limits count from the next fetch on; nodes already in the tree keep their text until
    // they are read again.
    SetLimits(fetchTimes, maxLen);
    QFont font(fontName);
    // QFont accepts only point sizes above zero, so a missing or negative setting falls back to
    // 10.
    font.setPointSize(fontSize > 0 ? fontSize : 10);
    SetViewerFont(font);
}

void TGlobalsArea::AfterReconnect(bool bitStringAvailable)
{
    SetBitStringAvailable(bitStringAvailable);
    ClearGlobalView();
    // A list that was never loaded stays that way and is read when its page is first shown.
    if (ListLoaded())
        LoadGlobalList();
}

// Runs once, from the constructor. The widgets get Qt parents here, and the handlers capture this
// and use the member pointers, so a widget must exist before a signal that reaches it can fire.
void TGlobalsArea::Build(QWidget *filterPanel, QWidget *viewerPage)
{
    // The list and its filter.
    FFilter = new QComboBox(filterPanel);
    FFilter->setObjectName(QStringLiteral("EditFiltrGlobal"));
    FFilter->setAccessibleName(QStringLiteral("Global filter"));
    FFilter->setEditable(true);
    // Qt adds nothing to the drop-down by itself; PutFirstInHistory does it when Enter is pressed.
    FFilter->setInsertPolicy(QComboBox::NoInsert);
    auto *filterLayout = new QHBoxLayout(filterPanel);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->addWidget(FFilter);
    FFilter->lineEdit()->installEventFilter(this);
    // With extended selection the current row can be unselected, for example after a Ctrl+click on
    // it, which is why the handlers test both.
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->installEventFilter(this);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A row holding only "^" names no global and is left alone.
        if (item && item->isSelected() && item->text(0) != QLatin1String("^"))
            ShowSelectedGlobal();
    });

    // The viewer: reference box and buttons, the tree over the value pages.
    auto *bar = new QWidget(viewerPage);
    bar->setObjectName(QStringLiteral("pnlGlobalReference"));
    auto *label = new QLabel(QStringLiteral("&Reference:"), bar);
    FReference = new QComboBox(bar);
    FReference->setObjectName(QStringLiteral("ReferenceEdit"));
    FReference->setAccessibleName(QStringLiteral("Global reference"));
    FReference->setEditable(true);
    FReference->setInsertPolicy(QComboBox::NoInsert);
    FReference->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The buddy makes Alt+R from the label's "&Reference:" move the focus to the box.
    label->setBuddy(FReference);
    FReference->lineEdit()->installEventFilter(this);
    // Choosing a reference from the history shows it, as "Update" does.
    connect(FReference, &QComboBox::activated, this, [this] { ShowReference(); });
    FUpdate = Button(bar, QStringLiteral("UpdateGlobalViewSB"), QStringLiteral("Update"));
    FNext = Button(bar, QStringLiteral("NextBtn"), QStringLiteral("Fetch next"));
    FSet = Button(bar, QStringLiteral("SetBtn"), QStringLiteral("Set node"));
    FKill = Button(bar, QStringLiteral("KillBtn"), QStringLiteral("Kill node"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    for (QWidget *w : std::initializer_list<QWidget *>{label, FReference, FUpdate, FNext, FSet, FKill})
        barLayout->addWidget(w);
    connect(FUpdate, &QPushButton::clicked, this, [this] { ShowReference(); });
    connect(FNext, &QPushButton::clicked, this, [this] { FetchNext(); });
    connect(FSet, &QPushButton::clicked, this, [this] { SetNode(); });
    connect(FKill, &QPushButton::clicked, this, [this] { KillNode(); });

    auto *splitter = new QSplitter(Qt::Vertical, viewerPage);
    splitter->setObjectName(QStringLiteral("GlobalViewSplitter"));
    FTree = new QTreeWidget(splitter);
    FTree->setObjectName(QStringLiteral("GlobalTreeView"));
    FTree->setAccessibleName(QStringLiteral("Global nodes"));
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    // A null second argument asks for the first page of children.
    connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!item->data(0, FetchedRole).toBool())
            ExpandGlobalNode(item, nullptr);
    });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!IsMoreMarker(item))
            return;
        // ExpandAtMarker deletes the marker, so item must not be used after this call.
        if (QTreeWidgetItem *first = ExpandAtMarker(item))
            FTree->setCurrentItem(first);
        ShowValue(FTree->currentItem());
    });
    // A null item arrives when the tree loses its current item, as on clear, and ShowValue then
    // empties the memos.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { ShowValue(item); });

    FValuePages = new QTabWidget(splitter);
    FValuePages->setObjectName(QStringLiteral("GlobalValuePages"));
    FValuePages->setAccessibleName(QStringLiteral("Global value"));
    FAsString = Memo(FValuePages, QStringLiteral("AsStringMemo"), QStringLiteral("As String"),
                     QStringLiteral("Value as string"));
    FAsList =
        Memo(FValuePages, QStringLiteral("AsListMemo"), QStringLiteral("As list"), QStringLiteral("Value as list"));
    FAsBitString = Memo(FValuePages, QStringLiteral("memoAsBitString"), QStringLiteral("As Bit String"),
                        QStringLiteral("Value as bit string"));
    FAsBitString->setReadOnly(true);
    // Index 2 is the bit string page, the third one added; it stays hidden until
    // SetBitStringAvailable shows it.
    FValuePages->setTabVisible(2, false);
    // A bit string is shown, never set.
    connect(FValuePages, &QTabWidget::currentChanged, this,
            [this](int index) { FSet->setEnabled(FValuePages->widget(index) != FAsBitString); });
    // Extra height is shared three to one: of 400 more pixels the tree gets about 300 and the
    // value pages about 100.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(viewerPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter);
}

// Nothing to free: the widgets belong to their Qt parents and the other members are values or
// references.
TGlobalsArea::~TGlobalsArea() = default;

void TGlobalsArea::SetLimits(int fetchTimes, int maxLen)
{
    // Negative settings become 0, so the fetch and the text cutting never receive a negative
    // number.
    FFetchTimes = qMax(0, fetchTimes);
    FMaxLen = qMax(0, maxLen);
}

void TGlobalsArea::SetViewerFont(const QFont &font)
{
    FTree->setFont(font);
    FAsString->setFont(font);
    FAsList->setFont(font);
}

void TGlobalsArea::SetBitStringAvailable(bool available)
{
    // The flag decides whether ShowValue sends its extra request, the tab only whether the page
    // can be seen; both have to change together.
    FBitStringAvailable = available;
    FValuePages->setTabVisible(2, available);
}

// AddNode gives each node a stem, so a node whose text happens to be "..." is not mistaken for a
// marker. Null gives false, which is why callers test for null separately.
bool TGlobalsArea::IsMoreMarker(const QTreeWidgetItem *item)
{
    return item && !item->data(0, StemRole).isValid() && item->text(0) == QLatin1String(MoreMarker);
}

// ---------------------------------------------------------------- keys

bool TGlobalsArea::eventFilter(QObject *watched, QEvent *event)
{
    // The cast below is valid only for key events, so everything else leaves here.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Returning true consumes the key, so the widget itself does not handle it as well.
    if (watched == FReference->lineEdit() && IsEnterKey(key)) {
        ShowReference();
        return true;
    }
    if (watched == FFilter->lineEdit() && IsEnterKey(key)) {
        // The text enters the history before the load, so it is kept there even if the load fails.
        PutFirstInHistory(FFilter, FFilter->currentText());
        LoadGlobalList();
        return true;
    }
    if (watched == FList && IsEnterKey(key)) {
        ShowSelectedGlobal();
        return true;
    }
    if (watched == FList && key->key() == Qt::Key_Escape) {
        KeepLastSelected();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the globals list

void TGlobalsArea::LoadGlobalList()
{
    TBusyCursor busy;
    // Repainting is held back while the rows are replaced one by one.
    FList->setUpdatesEnabled(false);
    FList->clear();
    // The list shows again however the loading ends; a failure reaches the caller afterwards.
    struct TResume
    {
        // Declared after the busy cursor, so it is destroyed first: painting resumes, then the
        // cursor object goes, also when an exception leaves the function.
        QTreeWidget *List;
        ~TResume() { List->setUpdatesEnabled(true); }
    } resume{FList};
    // Set before the request, so a failed load counts as loaded too: changing pages does not
    // repeat it, while Refresh All or a reconnect does.
    FListLoaded = true;
    // The filter is read from the box at this moment, without surrounding blanks; text typed but
    // not confirmed with Enter therefore also counts on a refresh.
    const QList<QByteArray> names =
        LoadGlobalNames(FServer, FromUnicode(FFilter->currentText().trimmed()), FConnection.NameSpace());
    for (const QByteArray &name : names) {
        auto *item = new QTreeWidgetItem(FList, {ToUnicode(name)});
        item->setData(0, Qt::UserRole, 0); // image 0
    }
}

// Of several selected rows only the current one is returned, and a current row that is not
// selected gives an empty name. Callers take empty as "nothing to do".
QByteArray TGlobalsArea::SelectedGlobal() const
{
    const QTreeWidgetItem *item = FList->currentItem();
    return item && item->isSelected() ? FromUnicode(item->text(0)) : QByteArray();
}

void TGlobalsArea::ShowSelectedGlobal()
{
    const QByteArray name = SelectedGlobal();
    if (name.isEmpty())
        return;
    // ShowReference takes its input from the box, so the box has to be filled first.
    FReference->setEditText(ToUnicode(name));
    ShowViewerPage();
    ShowReference();
}

void TGlobalsArea::KeepLastSelected()
{
    // With rows 1, 3 and 5 selected the loop ends on row 5, whichever was clicked last.
    QTreeWidgetItem *last = nullptr;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (FList->topLevelItem(i)->isSelected())
            last = FList->topLevelItem(i);
    if (!last)
        return;
    FList->clearSelection();
    // SelectedGlobal looks at the current row, so the remaining row must be current as well as
    // selected.
    FList->setCurrentItem(last);
    last->setSelected(true);
}

void TGlobalsArea::DeleteSelectedGlobal()
{
    QTreeWidgetItem *item = FList->currentItem();
    const QByteArray name = SelectedGlobal();
    if (name.isEmpty())
        return;
    if (!FNotifier.ask(QStringLiteral("Are you sure you want to remove global \"%1\"?").arg(ToUnicode(name))))
        return;
    // On failure the row and the viewer stay as they are, and the project is not told.
    if (!DeleteGlobal(FServer, name)) {
        FNotifier.inform(QString::fromLatin1(IllegalReferenceMessage));
        return;
    }
    // Deleting the item takes its row out of the list; name is a copy and stays valid for the call
    // to the project below.
    delete item;
    // The viewer is emptied because it may still show nodes of the deleted global.
    FReference->setEditText(QString());
    ShowReference();
    // The project drops a global deleted here.
    FProjects->GlobalDeleted(name);
}

void TGlobalsArea::SaveSelectedGlobalAs()
{
    const QByteArray source = SelectedGlobal();
    if (source.isEmpty())
        return;
    // The copy asks before it replaces a global, once.
    const std::optional<QByteArray> chosen =
        FShell.ServerSaveName(QStringLiteral("Save Global %1 As").arg(ToUnicode(source)),
                              QString::fromLatin1(GlobalNodeFilter), source + ".glb");
    if (!chosen)
        return;
    // The chosen name is brought to the form used in the list: " abc.GLB " is trimmed, loses its
    // last four characters and gets a caret, giving "^abc".
    QString target = ToUnicode(*chosen).trimmed();
    if (target.isEmpty()) {
        FNotifier.inform(QStringLiteral("No Files Selected"));
        return;
    }
    if (target.endsWith(QLatin1String(".glb"), Qt::CaseInsensitive))
        target.chop(4);
    if (!target.startsWith(QLatin1Char('^')))
        target.prepend(QLatin1Char('^'));
    const QByteArray dest = FromUnicode(target);
    QByteArray error;
    // The first attempt does not replace anything. Only a TargetExists result leads to the
    // question, and only a yes to a second attempt with the third argument true.
    TGlobalCopyResult result = CopyGlobal(source, dest, false, false, FServer, error);
    if (result == TGlobalCopyResult::TargetExists) {
        if (!FNotifier.ask(QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(target)))
            return;
        result = CopyGlobal(source, dest, true, false, FServer, error);
    }
    if (result != TGlobalCopyResult::Copied) {
        FNotifier.inform(ToUnicode(error));
        return;
    }
    // A replaced global already has a row, which is removed so that the new one is not a
    // duplicate. Counting down keeps the remaining indexes valid while rows are taken out.
    for (int i = FList->topLevelItemCount() - 1; i >= 0; --i)
        if (FList->topLevelItem(i)->text(0) == target)
            delete FList->takeTopLevelItem(i);
    auto *item = new QTreeWidgetItem(FList, {target});
    item->setData(0, Qt::UserRole, 0);
}

void TGlobalsArea::DeleteGlobals(bool listPageShown)
{
    // A selection on a page that is not showing is ignored, so the dialog proposes nothing from
    // it.
    const QByteArray selected = listPageShown ? SelectedGlobal() : QByteArray();
    const std::optional<QList<QByteArray>> chosen =
        FShell.ServerOpenNames(QStringLiteral("Delete globals..."), QStringLiteral("Delete"),
                               QString::fromLatin1(GlobalNodeFilter), selected.isEmpty() ? QByteArray() : selected + ".glb",
                               false, false);
    // An empty optional skips the deletions but still reaches the reload at the end.
    if (chosen) {
        TBusyCursor busy;
        bool all = false;
        // Taken by value because the name is rewritten here: "abc.glb" becomes "^abc".
        for (QByteArray name : *chosen) {
            if (name.toLower().endsWith(".glb"))
                name.chop(4);
            if (!name.startsWith('^'))
                name.prepend('^');
            // Answer 1 deletes this global and all later ones without asking, 2 skips this one, 3
            // stops, and another answer deletes just this one. For ^A, ^B and ^C with the answers
            // 2 and 1, ^A stays, ^B is deleted and ^C follows without a question. Globals deleted
            // before a 3 stay deleted.
            if (!all) {
                // The window's question about each chosen global.
                const int answer = FShell.AskForEachItem(
                    QStringLiteral("Are you sure you want to delete global \"%1\"?").arg(ToUnicode(name)));
                if (answer == 3)
                    break;
                if (answer == 2)
                    continue;
                all = answer == 1;
            }
            // One failure does not end the run; the project hears only of globals that were really
            // deleted.
            if (!DeleteGlobal(FServer, name)) {
                FNotifier.inform(QString::fromLatin1(IllegalReferenceMessage));
                continue;
            }
            FProjects->GlobalDeleted(name);
        }
    }
    if (listPageShown)
        LoadGlobalList();
}

// ---------------------------------------------------------------- the viewer

void TGlobalsArea::ClearMemos()
{
    FAsString->clear();
    FAsList->clear();
    FAsBitString->clear();
    // The remembered pair goes with the texts, otherwise SetNode could take list numbers from a
    // value no longer shown.
    FShownReference.clear();
    FShownValue.clear();
}

void TGlobalsArea::AddToHistory(const QString &reference)
{
    if (reference.isEmpty() || FReference->findText(reference, Qt::MatchFixedString) >= 0)
        return;
    // Adding the first item or sorting can change the text in the edit line, so it is saved and
    // put back.
    const QString typed = FReference->currentText();
    FReference->addItem(reference);
    FReference->model()->sort(0);
    FReference->setEditText(typed);
}

void TGlobalsArea::ClearGlobalView()
{
    FReference->setEditText(QString());
    ShowReference();
}

void TGlobalsArea::ShowReference()
{
    // Cleared before the check, so the early returns below cannot leave the value of an earlier
    // node on display.
    ClearMemos();
    const QString text = FReference->currentText().trimmed();
    // The text joins the history before it is checked, so an incomplete or illegal reference lands
    // there too.
    AddToHistory(text);
    QByteArray stem;
    switch (CheckViewerReference(FromUnicode(text), &stem)) {
    case TReferenceCheck::Incomplete:
        // Not shown until it is complete; the user learns why the view stays empty.
        FTree->clear();
        FNotifier.inform(QStringLiteral("The reference %1 is not complete: it lacks its closing parenthesis.").arg(text));
        return;
    case TReferenceCheck::Illegal:
        FTree->clear();
        FNotifier.inform(QString::fromLatin1(IllegalReferenceMessage));
        return;
    // These two leave an empty view without a message, which lets ClearGlobalView and a deletion
    // use this method to empty the viewer.
    case TReferenceCheck::Empty:
    case TReferenceCheck::Wildcard:
        FTree->clear();
        return;
    case TReferenceCheck::Valid:
        break;
    }
    FTree->clear();
    TGlobalNode node;
    if (!ReadGlobalNode(stem, FServer.Evaluate, node)) {
        FNotifier.inform(QStringLiteral("%1 does not exist.").arg(text));
        return;
    }
    // Making the node current runs ShowValue, which fills the memos and replaces the typed text
    // with the reference built from the stem.
    FTree->setCurrentItem(AddNode(nullptr, 0, node));
}

// A null parent makes a top node. The stem is set before the item enters the tree, since
// IsMoreMarker relies on it, and FetchedRole stays unset so that the first expansion loads
// children.
QTreeWidgetItem *TGlobalsArea::AddNode(QTreeWidgetItem *parent, int index, const TGlobalNode &node)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, StemRole, node.Stem);
    item->setData(0, SubscriptRole, node.Subscript);
    UpdateNodeText(item, node);
    if (parent)
        parent->insertChild(index, item);
    else
        FTree->insertTopLevelItem(index, item);
    return item;
}

// Leaves stem, subscript, fetched flag and child items alone, so SetNode can refresh a node
// without closing its branch.
void TGlobalsArea::UpdateNodeText(QTreeWidgetItem *item, const TGlobalNode &node)
{
    item->setText(0, ToUnicode(GlobalNodeText(node, FMaxLen)));
    item->setData(0, HasValueRole, node.HasValue);
    // The arrow has to show before any child item exists, because expanding is what fetches them.
    // Without server children the arrow depends on the items present.
    item->setChildIndicatorPolicy(node.HasChildren ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Adds to the children already there and removes none, so a caller continuing at a marker must
// take the marker out first, as ExpandAtMarker does.
void TGlobalsArea::ExpandGlobalNode(QTreeWidgetItem *node, QTreeWidgetItem *after)
{
    if (!node || IsMoreMarker(node))
        return;
    // Set before the request, so an empty page is not asked for again at each expansion.
    node->setData(0, FetchedRole, true);
    const QByteArray afterSubscript = after ? after->data(0, SubscriptRole).toByteArray() : QByteArray();
    const TGlobalPage page = FetchGlobalPage(ItemStem(node), afterSubscript, FFetchTimes, FServer.Evaluate);
    // New children go right behind the last one shown. If children 0 to 40 are present and after
    // is child 40, the page starts at index 41; index then ends one past the last new child, where
    // the marker belongs.
    int index = after ? node->indexOfChild(after) + 1 : node->childCount();
    for (const TGlobalNode &child : page.Children)
        AddNode(node, index++, child);
    if (page.More)
        node->insertChild(index, new QTreeWidgetItem({QString::fromLatin1(MoreMarker)}));
}

QTreeWidgetItem *TGlobalsArea::ExpandAtMarker(QTreeWidgetItem *marker)
{
    // A marker is inserted only below a node; an item without a parent has no level to continue.
    QTreeWidgetItem *parent = marker->parent();
    if (!parent)
        return nullptr;
    const int at = parent->indexOfChild(marker);
    // The node just before the marker tells where to continue; a marker standing alone starts
    // again with the first page.
    QTreeWidgetItem *after = at > 0 ? parent->child(at - 1) : nullptr;
    delete parent->takeChild(at);
    // Counted after the marker is gone, so any growth comes from the new page, whose first item
    // stands at the marker's old index.
    const int before = parent->childCount();
    ExpandGlobalNode(parent, after);
    return parent->childCount() > before ? parent->child(at) : nullptr;
}

QTreeWidgetItem *TGlobalsArea::SelectedNode() const
{
    QTreeWidgetItem *item = FTree->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

QByteArray TGlobalsArea::SelectedNodeReference() const
{
    // The marker can be selected but stands for no node, so it gives an empty reference.
    const QTreeWidgetItem *selected = SelectedNode();
    return selected && !IsMoreMarker(selected) ? StemReference(ItemStem(selected)) : QByteArray();
}

void TGlobalsArea::FetchNext()
{
    QTreeWidgetItem *selected = SelectedNode();
    // The level is the selected node's siblings. For the top node, or with nothing selected, it is
    // the top node's own children.
    QTreeWidgetItem *level = selected ? (selected->parent() ? selected->parent() : selected) : FTree->topLevelItem(0);
    // A marker is only ever the last child. A level fully fetched or not yet expanded has none,
    // and the button then does nothing.
    if (!level || level->childCount() == 0 || !IsMoreMarker(level->child(level->childCount() - 1)))
        return;
    ExpandAtMarker(level->child(level->childCount() - 1));
    const int count = level->childCount();
    if (count == 0)
        return;
    // While another page remains, the last child is the marker and count - 2 is the last real
    // node: with 83 children, node 81 becomes current and marker 82 is scrolled into view.
    FTree->setCurrentItem(level->child(qMax(0, count - 2)));
    FTree->scrollToItem(level->child(count - 1));
}

void TGlobalsArea::ShowValue(QTreeWidgetItem *item)
{
    // A node without a value still puts its reference into the box, so SetNode can give it one;
    // the marker leaves the box unchanged.
    if (!item || IsMoreMarker(item) || !item->data(0, HasValueRole).toBool()) {
        ClearMemos();
        if (item && !IsMoreMarker(item))
            FReference->setEditText(ToUnicode(StemReference(ItemStem(item))));
        return;
    }
    const QByteArray reference = StemReference(ItemStem(item));
    FReference->setEditText(ToUnicode(reference));
    // Read from the server each time, since the tree's text holds only a shortened value.
    const QByteArray value = FServer.Evaluate(reference);
    // Kept for SetNode, which compares against this reference to know which list elements were
    // numbers.
    FShownReference = reference;
    FShownValue = value;
    FAsString->setPlainText(ToUnicode(FormatStringValue(value)));
    FAsList->setPlainText(ToUnicode(FormatListValue(value)));
    FAsBitString->setPlainText(FBitStringAvailable ? ToUnicode(BitStringText(FServer.Evaluate(BitStringRequest(value))))
                                                   : QString());
}

void TGlobalsArea::SetNode()
{
    const QString text = FReference->currentText().trimmed();
    if (text.isEmpty())
        return;
    const QByteArray reference = FromUnicode(text);
    if (CheckViewerReference(reference) != TReferenceCheck::Valid) {
        FNotifier.inform(QString::fromLatin1(IllegalReferenceMessage));
        return;
    }
    // Every page but "As String" is treated as the list; the button is disabled while the bit
    // string page is in front.
    const bool asString = FValuePages->currentWidget() == FAsString;
    const QByteArray edited = FromUnicode((asString ? FAsString : FAsList)->toPlainText());
    // A list element that was a number stays one; the stored value is known only for the node shown.
    const QByteArray expression = asString
        ? TypedValueExpression(edited)
        : KeepListNumbers(reference == FShownReference ? FShownValue : QByteArray(), edited);
    SetGlobalNode(FServer, reference, expression);

    // If the selected node is the one just written, it is refreshed in place and its expanded
    // children stay. Otherwise the tree is rebuilt with the written reference on top.
    QTreeWidgetItem *selected = SelectedNode();
    TGlobalNode node;
    if (selected && !IsMoreMarker(selected) && StemReference(ItemStem(selected)) == reference
        && ReadGlobalNode(ItemStem(selected), FServer.Evaluate, node)) {
        // The item's own subscript is put back before the text is built from the node.
        node.Subscript = selected->data(0, SubscriptRole).toByteArray();
        UpdateNodeText(selected, node);
        ShowValue(selected);
        return;
    }
    ShowReference();
}

void TGlobalsArea::KillNode()
{
    // The node that is selected is killed, whatever the reference box holds meanwhile.
    QTreeWidgetItem *selected = SelectedNode();
    if (!selected || IsMoreMarker(selected))
        return;
    // The question is asked only while the setting is on; otherwise the kill follows at once.
    if (FShell.Settings().ReadValue(QStringLiteral("GlobalConfirmNodeDelete")).toBool() && !FNotifier.ask(QStringLiteral("Are you sure you want to delete node?")))
        return;
    const QByteArray reference = StemReference(ItemStem(selected));
    if (CheckViewerReference(reference) != TReferenceCheck::Valid) {
        FNotifier.inform(QString::fromLatin1(IllegalReferenceMessage));
        return;
    }
    FServer.Kill(reference);
    // The neighbours are determined while the item is still in the tree, because its index is lost
    // with it.
    QTreeWidgetItem *parent = selected->parent();
    const int at = parent ? parent->indexOfChild(selected) : FTree->indexOfTopLevelItem(selected);
    const int count = parent ? parent->childCount() : FTree->topLevelItemCount();
    const auto sibling = [&](int i) { return parent ? parent->child(i) : FTree->topLevelItem(i); };
    // The next sibling is preferred, then the previous one, then the parent. Of three siblings,
    // killing index 1 moves to 2 and killing index 2 moves to 1; an only child moves to its
    // parent, and a lone top node leaves null.
    QTreeWidgetItem *next = at + 1 < count ? sibling(at + 1) : at > 0 ? sibling(at - 1) : parent;
    // Moving first lets ShowValue display the neighbour before the killed item is destroyed.
    if (next)
        FTree->setCurrentItem(next);
    delete selected;
    // With no item left to move to, the killed node's value is removed from the memos here.
    if (!next)
        ClearMemos();
}

// ---------------------------------------------------------------- TGlobalsService

void TGlobalsArea::ShowViewerPage()
{
    FShell.ShowNavigatorPage(TNavigatorPage::Globals);
    FShell.ShowPagesByTag(200);
    FShell.EditorPages()->setCurrentWidget(FShell.EditorPage(QStringLiteral("tsGlobalView")));
}

void TGlobalsArea::ShowGlobal(const QByteArray &name)
{
    // Switching the page can trigger the first load of the list through the handler set in the
    // constructor.
    FShell.ShowNavigatorPage(TNavigatorPage::Globals);
    // Setting the text in code does not send activated, so ShowReference has to be called
    // explicitly.
    ReferenceBox()->setCurrentText(ToUnicode(name));
    ShowReference();
}

// Loads even if the page was never shown, which also counts as its first load.
void TGlobalsArea::ReloadGlobalList() { LoadGlobalList(); }

QList<QByteArray> TGlobalsArea::SelectedGlobals() const { return SelectedRowTexts(FList); }

void TGlobalsArea::AddGlobalListItem(QAction *item, const std::function<bool()> &enabled)
{
    AddSelectionAction(FList, item, enabled);
}

void TGlobalsArea::AddGlobalNodeItem(QAction *item, const std::function<bool()> &enabled)
{
    AddSelectionAction(FTree, item, enabled);
}
