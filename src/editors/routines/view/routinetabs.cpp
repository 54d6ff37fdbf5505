#include "editors/routines/view/routinetabs.h"

#include "editors/insight/view/editorinsight.h"
#include "editors/routines/includeline.h"
#include "editors/routines/routinestore.h"

#include "editors/lexers/basiclexer.h"
#include "editors/lexers/objectscriptlexer.h"
#include "workspace/objectlocks.h"

#include "connection/notifier.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include <algorithm>

namespace {

const char *const SaveFilter = "Macro routines (*.MAC)|*.MAC|Include  files (*.INC)|*.INC";
const char *const SaveAsFilter = "Macro Routines (*.mac)|*.mac|Intermediate Routines (*.int)|*.int|Basic Routines "
                                 "(*.bas)|*.bas|Include Files (*.inc)|*.inc|All Routines (*.int, *.mac, *.inc, "
                                 "*.bas)|*.int, *.mac, *.inc, *.bas";

// The extension of a chosen name upper-cased; the base as typed.
QByteArray UpperExtension(const QByteArray &name)
{
    const QByteArray ext = FileExtension(name);
    return name.left(name.size() - ext.size()) + ext.toUpper();
}

} // namespace

TRoutineTabs::TRoutineTabs(QTabWidget *tabs, TRoutineStore &store, TObjectLocks &locks, TNotifier &notifier,
                           QObject *parent)
    : TServerDocumentTabs(tabs, locks, notifier, parent), FStore(store)
{}

TObjectKind TRoutineTabs::KindOf(const QByteArray &name) { return TRoutineName::Split(name).Kind; }

QString TRoutineTabs::SaveQuestion(const QByteArray &name) const
{
    return QStringLiteral("Routine '%1' was changed. Do\r\nyou want to save changes?").arg(ToUnicode(name));
}

void TRoutineTabs::ConfigureEditor(TServerDocumentTab *tab)
{
    SetHighlighter(tab);
    TEditorInsight::Install(tab->Editor(), TEditorInsight::RoutineEditor);
    tab->Editor()->installEventFilter(this);
}

bool TRoutineTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TServerDocumentTabs::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *editor = qobject_cast<TCodeEditor *>(watched);
    if (!editor || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return TServerDocumentTabs::eventFilter(watched, event);
    const QByteArray name = FromUnicode(IncludeNameAt(editor->LineText(editor->CaretLine()), editor->CaretColumn()));
    if (name.isEmpty())
        return TServerDocumentTabs::eventFilter(watched, event);
    if (FStore.RoutineExists(name))
        OpenRoutine(name, true);
    return true;
}

void TRoutineTabs::SetHighlighter(TServerDocumentTab *tab)
{
    QsciLexer *old = tab->Editor()->lexer();
    const bool basic = FileExtension(tab->Name()).toUpper() == ".BAS";
    if (old && (qobject_cast<TBasicLexer *>(old) != nullptr) == basic)
        return;
    tab->Editor()->setLexer(basic ? static_cast<QsciLexer *>(new TBasicLexer(tab->Editor()))
                                  : static_cast<QsciLexer *>(new TObjectScriptLexer(tab->Editor())));
    delete old;
}

bool TRoutineTabs::LoadInto(TServerDocumentTab *tab)
{
    QList<QByteArray> lines;
    if (!FStore.LoadRoutineText(tab->Name(), lines))
        return false;
    SetDocumentText(tab, lines);
    tab->TimeStamp = ServerTimeStamp(tab->Name());
    tab->Editor()->setReadOnly(Locks().Items().IndexOf(KindOf(tab->Name()), tab->Name()) >= 0);
    return true;
}

void TRoutineTabs::OpenRoutine(const QByteArray &name, bool load)
{
    if (TServerDocumentTab *tab = FindTab(name)) {
        Tabs()->setCurrentWidget(tab);
        if (tab->Editor()->isModified() || tab->Marked()) {
            switch (Notifier().askYesNoCancel(SaveQuestion(name))) {
            case TAnswer::Cancel:
                return;
            case TAnswer::Yes:
                if (!SaveTab(tab))
                    return;
                break;
            case TAnswer::No:
                DiscardTab(tab);
                break;
            }
        }
        SetHighlighter(tab);
        TBusyCursor busy;
        LoadInto(tab);
        return;
    }
    TBusyCursor busy;
    TServerDocumentTab *tab = AddTab(name);
    if (load) {
        bool loaded = false;
        try {
            loaded = LoadInto(tab);
        } catch (const std::exception &) {
            DropFailedTab(tab);
            throw;
        }
        if (!loaded) {
            // The read hook refused: no tab without its text.
            DropTab(tab);
            return;
        }
    } else {
        tab->Editor()->setModified(true);
        tab->SetMarked(true);
        MarkTabModified(tab, true);
    }
    tab->Editor()->setFocus();
}

bool TRoutineTabs::SaveTab(TServerDocumentTab *tab)
{
    if (!ConfirmReplace(tab))
        return false;
    QByteArray name = tab->Name();
    if (KindOf(name) == TObjectKind::None) {
        if (!ChooseSaveName)
            return false;
        QByteArray chosen = name;
        if (!ChooseSaveName(QStringLiteral("Save File"), QString::fromLatin1(SaveFilter), 1, chosen))
            return false;
        if (chosen.trimmed().isEmpty()) {
            Notifier().inform(QStringLiteral("No Files Selected"));
            return false;
        }
        name = UpperExtension(chosen.trimmed());
    }
    const QList<QByteArray> lines = tab->Lines();
    try {
        if (!FStore.SaveRoutine(name, lines))
            return false;
    } catch (const ETolvanException &e) {
        // The routine on the server is as it was; the tab keeps its text and its marker.
        Notifier().inform(e.message());
        return false;
    }
    DocumentSaved(tab, name, ServerTimeStamp(name));
    SetHighlighter(tab);
    if (RoutineListChanged)
        RoutineListChanged();
    return true;
}

bool TRoutineTabs::SaveActiveAs()
{
    TServerDocumentTab *tab = ActiveTab();
    if (!tab)
        return false;
    if (IsUntitled(tab->Name()))
        return SaveTab(tab);
    if (!ChooseSaveName)
        return false;
    const QByteArray source = tab->Name();
    QByteArray target = source;
    if (!ChooseSaveName(QStringLiteral("Save Routine %1 As").arg(ToUnicode(source)), QString::fromLatin1(SaveAsFilter),
                        5, target))
        return false;
    target = UpperExtension(target.trimmed());
    if (target.isEmpty()) {
        Notifier().inform(QStringLiteral("No Files Selected"));
        return false;
    }
    if (target == source)
        return SaveTab(tab);
    // The copy is made from the editor, unsaved edits included.
    const QList<QByteArray> lines = tab->Lines();
    QString error;
    if (!FStore.CopyRoutine(source, target, false, error, &lines)) {
        if (!error.isEmpty())
            Notifier().inform(error);
        return false;
    }
    if (TServerDocumentTab *old = FindTab(target))
        DropTab(old);
    if (RoutineListChanged)
        RoutineListChanged();
    OpenRoutine(target, true);
    return true;
}

void TRoutineTabs::NewRoutine()
{
    OpenRoutine(NextUntitledName(), false);
    MarkTabModified(ActiveTab(), true);
}

void TRoutineTabs::ViewOther()
{
    TServerDocumentTab *tab = ActiveTab();
    if (!tab)
        return;
    const QByteArray name = tab->Name();
    if (name.endsWith(".MAC"))
        OpenRoutine(name.left(name.size() - 4) + ".INT", true);
    else if (name.endsWith(".INT"))
        OpenRoutine(name.left(name.size() - 4) + ".MAC", true);
}

bool TRoutineTabs::JumpTo(const QByteArray &name, int line)
{
    OpenRoutine(name, true);
    TServerDocumentTab *tab = FindTab(name);
    if (!tab)
        return false;
    ShowLine(tab, line);
    return true;
}

void TRoutineTabs::RoutineRenamed(const QByteArray &oldName, const QByteArray &newName)
{
    if (TServerDocumentTab *replaced = FindTab(newName))
        DropTab(replaced);
    if (TServerDocumentTab *tab = FindTab(oldName)) {
        tab->SetName(newName);
        // The tab now shows the routine of the new name as the server holds it: its stamp is that
        // routine's, so the change check does not ask to reload what was just renamed.
        tab->TimeStamp = ServerTimeStamp(newName);
        MarkTabModified(tab, tab->Marked());
        SetHighlighter(tab);
        Tabs()->setCurrentWidget(tab);
    }
}

void TRoutineTabs::RoutineRemoved(const QByteArray &name)
{
    if (TServerDocumentTab *tab = FindTab(name))
        DropTab(tab);
}

TDocumentKind TRoutineTabs::DocumentModelKind(const QByteArray &name) const
{
    return KindOf(name) == TObjectKind::Include ? TDocumentKind::Include : TDocumentKind::Routine;
}

QByteArray TRoutineTabs::ServerTimeStamp(const QByteArray &name)
{
    return FStore.ObjectTimeStamp ? FStore.ObjectTimeStamp(name) : QByteArray();
}
