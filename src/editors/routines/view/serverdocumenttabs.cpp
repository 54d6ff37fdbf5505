#include "editors/routines/view/serverdocumenttabs.h"

#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/commandregistry.h"
#include "shell/commandtable.h"
#include "shell/studioshell.h"
#include "workspace/objectlocks.h"

#include "platform/codepage.h"
#include "platform/gui/readonlynotice.h"
#include "platform/gui/commandids.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>

// ---------------------------------------------------------------- TServerDocument

// A tab's document: what the window's loops ask of it, answered by the tabs that hold it.
class TServerDocument : public TDocument
{
public:
    TServerDocument(TServerDocumentTabs &tabs, TServerDocumentTab &tab) : FTabs(tabs), FTab(tab) {}

    QByteArray Name() const override { return FTab.Name(); }
    TDocumentKind Kind() const override { return FTabs.DocumentModelKind(FTab.Name()); }
    QString KindWord() const override { return FTabs.KindWord(); }
    QByteArray TimeStamp() const override { return FTab.TimeStamp; }
    QByteArray ServerTimeStamp() override { return FTabs.ServerTimeStamp(FTab.Name()); }
    bool Modified() const override { return TServerDocumentTabs::Modified(&FTab); }
    bool ReadOnly() const override { return FTab.Editor()->isReadOnly(); }
    bool Save() override { return FTabs.SaveTab(&FTab); }
    bool OfferSave() override { return FTabs.OfferSave(&FTab, true); }
    void Reload() override { FTabs.ReloadTab(&FTab); }
    void KeepOverServerChange(const QByteArray &serverStamp) override
    {
        FTab.ServerChanged = true;
        FTab.TimeStamp = serverStamp;
    }

private:
    TServerDocumentTabs &FTabs;
    TServerDocumentTab &FTab;
};

// ---------------------------------------------------------------- TServerDocumentTab

TServerDocumentTab::TServerDocumentTab(const QByteArray &name, QWidget *parent)
    : QWidget(parent), FEditor(new TCodeEditor(this)), FName(name)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FEditor);
    FEditor->setObjectName(QStringLiteral("re") + QString::number(quintptr(this), 16));
    FEditor->setAccessibleName(ToUnicode(name));
}

TServerDocumentTab::~TServerDocumentTab() = default;

QList<QByteArray> TServerDocumentTab::Lines() const
{
    QList<QByteArray> lines;
    for (const QString &line : FEditor->Lines())
        lines.append(FromUnicode(line));
    return lines;
}

void TServerDocumentTab::SetLines(const QList<QByteArray> &lines)
{
    QStringList text;
    for (const QByteArray &line : lines)
        text.append(ToUnicode(line));
    FEditor->SetLines(text);
}

// ---------------------------------------------------------------- TServerDocumentTabs

TServerDocumentTabs::TServerDocumentTabs(QTabWidget *tabs, TObjectLocks &locks, TNotifier &notifier, QObject *parent)
    : QObject(parent), FTabs(tabs), FLocks(locks), FNotifier(notifier), FReadOnlyNotice(new TReadOnlyNotice(
                                                       [this] {
                                                           if (ReadOnlyTyping)
                                                               ReadOnlyTyping();
                                                       },
                                                       this))
{
    connect(FTabs, &QTabWidget::currentChanged, this, &TServerDocumentTabs::ActiveTabChanged);
    UpdateTabStyle();
}

TServerDocumentTabs::~TServerDocumentTabs() = default;

QString TServerDocumentTabs::StripModifiedMark(const QString &caption)
{
    QString name = caption;
    name.remove(QString::fromLatin1(ModifiedMark));
    return name;
}

void TServerDocumentTabs::MarkTabModified(TServerDocumentTab *tab, bool flag)
{
    if (!tab)
        return;
    const int index = FTabs->indexOf(tab);
    if (index < 0)
        return;
    QString caption = ToUnicode(tab->Name());
    if (flag)
        caption += QString::fromLatin1(ModifiedMark);
    FTabs->setTabText(index, caption);
}

TServerDocumentTab *TServerDocumentTabs::FindTab(const QByteArray &name) const
{
    for (TServerDocumentTab *tab : AllTabs())
        if (tab->Name() == name)
            return tab;
    return nullptr;
}

TServerDocumentTab *TServerDocumentTabs::ActiveTab() const
{
    return qobject_cast<TServerDocumentTab *>(FTabs->currentWidget());
}

TCodeEditor *TServerDocumentTabs::ActiveEditor() const
{
    TServerDocumentTab *tab = ActiveTab();
    return tab ? tab->Editor() : nullptr;
}

QList<TServerDocumentTab *> TServerDocumentTabs::AllTabs() const
{
    QList<TServerDocumentTab *> tabs;
    for (int i = 0; i < FTabs->count(); ++i)
        if (auto *tab = qobject_cast<TServerDocumentTab *>(FTabs->widget(i)))
            tabs.append(tab);
    return tabs;
}

QList<QByteArray> TServerDocumentTabs::OpenNames() const
{
    QList<QByteArray> names;
    for (TServerDocumentTab *tab : AllTabs())
        names.append(tab->Name());
    return names;
}

QByteArray TServerDocumentTabs::NextUntitledName() const
{
    const QList<QByteArray> open = OpenNames();
    for (int n = 1;; ++n) {
        const QByteArray name = UntitledPrefix + QByteArray::number(n);
        if (!open.contains(name))
            return name;
    }
}

bool TServerDocumentTabs::IsUntitled(const QByteArray &name) { return !name.contains('.'); }

TServerDocumentTab *TServerDocumentTabs::AddTab(const QByteArray &name)
{
    auto *tab = new TServerDocumentTab(name, FTabs);
    tab->FDocument = std::make_unique<TServerDocument>(*this, *tab);
    ConfigureEditor(tab);
    FReadOnlyNotice->Watch(tab->Editor());
    connect(tab->Editor(), &QsciScintilla::textChanged, this, [this, tab] { EditorChanged(tab); });
    emit TabCreated(tab);
    FTabs->addTab(tab, ToUnicode(name));
    FTabs->setCurrentWidget(tab);
    UpdateTabStyle();
    emit TabsChanged();
    return tab;
}

void TServerDocumentTabs::RemoveTab(TServerDocumentTab *tab)
{
    emit TabRemoving(tab);
    const int index = FTabs->indexOf(tab);
    if (index >= 0)
        FTabs->removeTab(index);
    tab->deleteLater();
    tab->setParent(nullptr);
    UpdateTabStyle();
    emit TabsChanged();
}

void TServerDocumentTabs::SetDocumentText(TServerDocumentTab *tab, const QList<QByteArray> &lines)
{
    FInChange = true;
    tab->SetLines(lines);
    tab->Editor()->setModified(false);
    tab->SetMarked(false);
    MarkTabModified(tab, false);
    FInChange = false;
}

void TServerDocumentTabs::DocumentSaved(TServerDocumentTab *tab, const QByteArray &name, const QByteArray &timeStamp)
{
    if (name != tab->Name())
        if (TServerDocumentTab *other = FindTab(name); other && other != tab)
            DropTab(other);
    tab->SetName(name);
    tab->Editor()->setModified(false);
    tab->SetMarked(false);
    MarkTabModified(tab, false);
    tab->TimeStamp = timeStamp;
}

void TServerDocumentTabs::EditorChanged(TServerDocumentTab *tab)
{
    if (FInChange)
        return;
    if (IsUntitled(tab->Name())) {
        // A new document is marked from its creation and runs no hook.
        return;
    }
    FInChange = true;
    if (!tab->Marked()) {
        if (AllowFirstChange(tab)) {
            tab->SetMarked(true);
        } else {
            tab->Editor()->undo();
            tab->Editor()->setModified(false);
        }
    } else if (!tab->Editor()->isModified()) {
        tab->SetMarked(false);
    }
    MarkTabModified(tab, tab->Marked());
    FInChange = false;
}

bool TServerDocumentTabs::CloseActive()
{
    TServerDocumentTab *tab = ActiveTab();
    return !tab || CloseTab(tab);
}

bool TServerDocumentTabs::OfferSave(TServerDocumentTab *tab, bool sayWhenNotSaved)
{
    if (!tab->Editor()->isModified() && !tab->Marked())
        return true;
    FTabs->setCurrentWidget(tab);
    switch (FNotifier.askYesNoCancel(SaveQuestion(tab->Name()))) {
    case TAnswer::Cancel:
        return false;
    case TAnswer::Yes:
        if (SaveTab(tab))
            return true;
        // Leaving now would lose the text: the exit stops and says why.
        if (sayWhenNotSaved)
            FNotifier.inform(
                QStringLiteral("\"%1\" was not saved; the studio stays open.").arg(ToUnicode(tab->Name())));
        return false;
    case TAnswer::No:
        DiscardTab(tab);
        tab->Editor()->setModified(false);
        tab->SetMarked(false);
        break;
    }
    return true;
}

bool TServerDocumentTabs::CloseTab(TServerDocumentTab *tab)
{
    if (!OfferSave(tab))
        return false;
    DropTab(tab);
    return true;
}

void TServerDocumentTabs::DropTab(TServerDocumentTab *tab)
{
    const QByteArray name = tab->Name();
    RemoveTab(tab);
    TabClosed(name);
}

void TServerDocumentTabs::DropFailedTab(TServerDocumentTab *tab)
{
    const QByteArray name = tab->Name();
    RemoveTab(tab);
    try {
        TabClosed(name);
    } catch (const ETolvanException &) {
        // The server that failed the load fails its close hook too; the load's error is shown.
    }
}

bool TServerDocumentTabs::CloseAll()
{
    while (TServerDocumentTab *tab = qobject_cast<TServerDocumentTab *>(FTabs->widget(0)))
        if (!CloseTab(tab))
            return false;
    return true;
}

bool TServerDocumentTabs::Modified(const TServerDocumentTab *tab)
{
    return tab->Editor()->isModified() || tab->Marked();
}

bool TServerDocumentTabs::AnyModified() const
{
    for (TServerDocumentTab *tab : AllTabs())
        if (Modified(tab))
            return true;
    return false;
}

QList<TDocument *> TServerDocumentTabs::Documents() const
{
    QList<TDocument *> documents;
    for (TServerDocumentTab *tab : AllTabs())
        documents.append(&tab->Document());
    return documents;
}

TDocument *TServerDocumentTabs::ActiveDocument() const
{
    TServerDocumentTab *tab = ActiveTab();
    return tab && PageShown && PageShown() ? &tab->Document() : nullptr;
}

bool TServerDocumentTabs::SaveModified()
{
    for (TServerDocumentTab *tab : AllTabs())
        if (!OfferSave(tab, true))
            return false;
    return true;
}

bool TServerDocumentTabs::ReloadActive() { return ReloadTab(ActiveTab()); }

bool TServerDocumentTabs::ReloadTab(TServerDocumentTab *tab)
{
    if (!tab)
        return false;
    // The edit is dropped: the lock taken at its first change goes back.
    if (Modified(tab))
        DiscardTab(tab);
    if (!LoadInto(tab))
        return false;
    tab->ServerChanged = false;
    MarkTabModified(tab, false);
    return true;
}

bool TServerDocumentTabs::RefreshActive()
{
    TServerDocumentTab *tab = ActiveTab();
    return tab && OfferSave(tab) && ReloadActive();
}

bool TServerDocumentTabs::RefreshAll()
{
    TServerDocumentTab *active = ActiveTab();
    bool all = true;
    {
        // Passing through the tabs is no visit: it asks no "reload?" of its own.
        const QSignalBlocker quiet(FTabs);
        for (TServerDocumentTab *tab : AllTabs()) {
            FTabs->setCurrentWidget(tab);
            all = RefreshActive() && all;
        }
        if (active && FTabs->indexOf(active) >= 0)
            FTabs->setCurrentWidget(active);
    }
    if (ActiveTab() != active)
        emit ActiveTabChanged();
    return all;
}

bool TServerDocumentTabs::ConfirmReplace(TServerDocumentTab *tab)
{
    if (!tab->ServerChanged)
        return true;
    const TAnswer answer = FNotifier.askYesNoCancel(
        QStringLiteral("\"%1\" was changed on the server after you opened it. Replace it with your text?")
            .arg(ToUnicode(tab->Name())));
    if (answer != TAnswer::Yes)
        return false;
    tab->ServerChanged = false;
    return true;
}

void TServerDocumentTabs::ApplyReadOnly(const QByteArray &name, bool readOnly)
{
    if (TServerDocumentTab *tab = FindTab(name))
        tab->Editor()->setReadOnly(readOnly);
}

bool TServerDocumentTabs::SaveActive()
{
    TServerDocumentTab *tab = ActiveTab();
    return tab && SaveTab(tab);
}

bool TServerDocumentTabs::SaveAllModified()
{
    bool all = true;
    for (TServerDocumentTab *tab : AllTabs())
        if (Modified(tab) && !SaveTab(tab))
            all = false;
    return all;
}

void TServerDocumentTabs::DiscardTab(TServerDocumentTab *tab)
{
    const TObjectKind kind = DocumentKind(tab->Name());
    if (kind != TObjectKind::None && tab->Marked())
        FLocks.UnlockItem(tab->Name(), kind);
}

void TServerDocumentTabs::TabClosed(const QByteArray &name)
{
    const TObjectKind kind = DocumentKind(name);
    if (kind != TObjectKind::None)
        FLocks.LockOperation(THookEvent::PostClose, name, kind);
}

bool TServerDocumentTabs::AllowFirstChange(TServerDocumentTab *tab)
{
    return FLocks.LockOperation(THookEvent::PostModify, tab->Name(), DocumentKind(tab->Name()));
}

void TServerDocumentTabs::UpdateTabStyle()
{
    const bool any = FTabs->count() > 0;
    FTabs->setTabPosition(any ? QTabWidget::South : QTabWidget::North);
    FTabs->setDocumentMode(!any);
}

void TServerDocumentTabs::ShowLine(TServerDocumentTab *tab, int line)
{
    FTabs->setCurrentWidget(tab);
    TCodeEditor *editor = tab->Editor();
    editor->SetCaret(std::max(line, 1), editor->CaretColumn());
    const int visible = editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    editor->setFirstVisibleLine(std::max(0, line - 1 - visible / 3));
    editor->ensureCursorVisible();
    editor->setFocus();
}

bool NavigatorShows(TStudioShell &shell, TNavigatorPage page)
{
    QWidget *tab = shell.NavigatorTab(page);
    // The tab sits in the navigator's page stack, inside the navigator.
    auto *navigator = tab && tab->parentWidget() ? qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget())
                                                 : nullptr;
    return navigator && navigator->currentWidget() == tab;
}

void InstallDocumentTabs(TStudioShell &shell, TServerDocumentTabs &tabs, TNavigatorPage page,
                         TObjectKind (*kindOf)(const QByteArray &name), bool (*ownKind)(TObjectKind kind))
{
    TObjectLocks &locks = shell.Locks();
    auto otherObject = locks.CurrentObject;
    locks.CurrentObject = [&shell, &tabs, page, kindOf, otherObject](QByteArray &name, TObjectKind &kind) {
        if (NavigatorShows(shell, page)) {
            TServerDocumentTab *tab = tabs.ActiveTab();
            name = tab ? tab->Name() : QByteArray();
            kind = kindOf(name);
            return true;
        }
        return otherObject && otherObject(name, kind);
    };
    auto otherReadOnly = locks.ApplyObjectReadOnly;
    locks.ApplyObjectReadOnly = [&tabs, ownKind, otherReadOnly](const QByteArray &name, TObjectKind kind,
                                                                bool readOnly) {
        if (ownKind(kind))
            tabs.ApplyReadOnly(name, readOnly);
        else if (otherReadOnly)
            otherReadOnly(name, kind, readOnly);
    };
    QObject::connect(&tabs, &TServerDocumentTabs::ActiveTabChanged, &tabs, [&locks] { locks.RefreshLockState(); });
    tabs.PageShown = [&shell, page] { return NavigatorShows(shell, page); };

    const auto tabOpen = [&tabs] { return tabs.ActiveTab() != nullptr; };
    // Apply Changes on a document page is its save.
    shell.HookPageCommand(
        QList<TCommandId>{CommandId::miSave, CommandId::tbSave, CommandId::miApplyChanges}, page,
        [&shell, &tabs] {
            tabs.SaveActive();
            shell.SetStatusText(QStringLiteral("Ready"));
        },
        tabOpen);
    shell.HookPageCommand(
        CommandId::mmiCloseAll, page, [&tabs] { tabs.CloseAll(); }, tabOpen);
    shell.HookPageCommand(
        CommandId::miRefreshClass, page, [&tabs] { tabs.RefreshActive(); }, tabOpen);
    // The rules read the open tabs and their edits: the commands follow them.
    QObject::connect(&tabs, &TServerDocumentTabs::ActiveTabChanged, &tabs, [&shell] { shell.UpdateCommands(); });
    QObject::connect(&tabs, &TServerDocumentTabs::TabsChanged, &tabs, [&shell] { shell.UpdateCommands(); });
}
