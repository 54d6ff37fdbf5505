/*
 * Holds the form under design as a tree of TFormObject values and lets it be queried, edited,
 * undone, checked and stored as text. Edits run through Change(), which works on a copy, drops
 * edits that alter nothing, asks MayChange() and hands the copy to Replace(). Replace() tells the
 * code side which names come, go or change before it puts the new form in place, so a refusal
 * there leaves both the form and the undo stack as they were. Loading bypasses that path: it sets
 * the form directly and starts with an empty history.
 */
#include "formdesign/designdocument.h"

#include "connection/servernames.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"

#include <QScopeGuard>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <limits>
#include <utility>

// One edit of the design: the form before and after it.
class TDesignChangeCommand : public QUndoCommand
{
public:
    // Both forms are whole copies, so undoing needs no inverse of the edit. The rename is copied
    // as well, because the caller's one lives only as long as the call to Change().
    TDesignChangeCommand(TDesignDocument &document, const QString &text, TFormObject before, TFormObject after,
                         const TDesignDocument::TNameChange *rename)
        : QUndoCommand(text), FDocument(document), FBefore(std::move(before)), FAfter(std::move(after))
    {
        if (rename) {
            FRename = *rename;
            FRenamed = true;
        }
    }
    // Puts the form before (back) or after the edit in place.
    void Apply(bool back)
    {
        // A way back is the same rename with the two names swapped: Edit1 to Name goes back as
        // Name to Edit1.
        const TDesignDocument::TNameChange reverse{FRename.ClassName, FRename.NewName, FRename.OldName};
        FDocument.Replace(back ? FBefore : FAfter, !FRenamed ? nullptr : back ? &reverse : &FRename);
    }
    void undo() override
    {
        // Step() has already applied the form and set the flag, so this call just clears it and
        // lets the stack move its index. Called on the stack directly, the flag is false and the
        // command applies the form itself.
        if (!std::exchange(FDocument.FStepInPlace, false))
            Apply(true);
    }
    void redo() override
    {
        // The edit is in place when the command is pushed, and after TDesignDocument::Redo.
        if (FFirst) {
            // QUndoStack::push() calls redo() at once. Change() has replaced the form by then, and
            // replacing it again would report a change twice.
            FFirst = false;
            return;
        }
        if (!std::exchange(FDocument.FStepInPlace, false))
            Apply(false);
    }

private:
    TDesignDocument &FDocument;
    TFormObject FBefore;
    TFormObject FAfter;
    TDesignDocument::TNameChange FRename;
    bool FRenamed = false;
    bool FFirst = true;
};

namespace {

// The size a new component takes, by the library class it comes from.
QSize DefaultSize(const TFormClassRegistry &registry, const QByteArray &className)
{
    // The first entry whose base the class inherits from wins, so an entry for a descendant has to
    // stand before that of its ancestor. A class that matches none gets 185 by 105.
    static const struct
    {
        const char *base;
        int width, height;
    } sizes[] = {
        {"TEdit", 121, 21},           {"TButton", 75, 25},        {"TLabel", 32, 13},      {"TCheckBox", 97, 17},
        {"TRadioButton", 113, 17},    {"TMemo", 185, 89},         {"TRichEdit", 185, 89},  {"TListBox", 121, 97},
        {"TCheckListBox", 121, 97},   {"TComboBox", 145, 21},     {"TScrollBar", 121, 16}, {"TGroupBox", 185, 105},
        {"TRadioGroup", 185, 105},    {"TPanel", 185, 41},        {"TBevel", 50, 50},      {"TImage", 105, 105},
        {"TShape", 65, 65},           {"TProgressBar", 150, 16},  {"TTrackBar", 150, 45},  {"TSplitter", 3, 100},
        {"TStatusBar", 200, 19},      {"TdfsStatusBar", 200, 19}, {"TDateEdit", 121, 21},  {"TRxCalcEdit", 121, 21},
        {"TToolbarButton97", 23, 22}, {"TToolbarSep97", 6, 22},   {"TToolbar97", 120, 26}, {"TDock97", 200, 9},
    };
    for (const auto &s : sizes)
        if (registry.InheritsFrom(className, s.base))
            return {s.width, s.height};
    return {185, 105};
}

qint64 IntProperty(const TFormObject &o, const char *name, qint64 fallback)
{
    // A property that is absent or holds something other than an integer gives the fallback, so
    // callers need not tell the two apart.
    const TFormProperty *p = o.Property(name);
    return p && (p->Value.Type == TFormValueType::fvInteger || p->Value.Type == TFormValueType::fvInt64) ? p->Value.Int
                                                                                                         : fallback;
}

void SetInt(TFormObject &o, const char *name, qint64 value) { o.SetProperty(name, TFormValue::Integer(value)); }

void SetRect(TFormObject &o, const QRect &r, bool visual)
{
    SetInt(o, "Left", r.left());
    SetInt(o, "Top", r.top());
    // A non-visual component has a place on the form but no size, so Width and Height are not
    // written for it.
    if (visual) {
        SetInt(o, "Width", r.width());
        SetInt(o, "Height", r.height());
    }
}

void Collect(const TFormObject &o, QByteArrayList &names)
{
    // Goes depth first, a parent before its children, and leaves out the root itself. Unnamed
    // blocks such as notebook pages add no name, but the components inside them are still
    // collected.
    for (const TFormObject &child : o.Children) {
        if (!child.Name.isEmpty())
            names << child.Name;
        Collect(child, names);
    }
}

// Removes the named descendants; true when one went.
bool RemoveNamed(TFormObject &o, const QSet<QByteArray> &names)
{
    const qsizetype before = o.Children.size();
    // Whole subtrees go with their root, so the recursion below has just the survivors to search.
    o.Children.removeIf([&](const TFormObject &c) { return names.contains(c.Name); });
    bool removed = o.Children.size() != before;
    // The recursive call stands left of the ||; the other way round, a first hit would stop the
    // search in the remaining children.
    for (TFormObject &child : o.Children)
        removed = RemoveNamed(child, names) || removed;
    return removed;
}

} // namespace

TDesignDocument::TDesignDocument(QObject *parent) : TDesignDocument(TFormClassRegistry::Instance(), parent) {}

TDesignDocument::TDesignDocument(const TFormClassRegistry &registry, QObject *parent)
    : QObject(parent), FRegistry(registry), FForm(NewForm()), FUndo(new QUndoStack(this))
{}

TDesignDocument::~TDesignDocument()
{
    // The stack empties itself as it goes: no one is to hear of that.
    FUndo->blockSignals(true);
    // Deleting a child takes it off its parent's list, so QObject does not delete the stack a
    // second time.
    delete FUndo;
}

TFormObject TDesignDocument::NewForm()
{
    // The size is kept as ClientWidth and ClientHeight, which is how StoredBounds() recognises a
    // form; its fallbacks are the same 400 and 300.
    TFormObject form;
    form.ClassName = FormClass;
    form.Name = FormName;
    form.SetProperty("Left", TFormValue::Integer(0));
    form.SetProperty("Top", TFormValue::Integer(0));
    form.SetProperty("Caption", TFormValue::String(FormName));
    form.SetProperty("ClientHeight", TFormValue::Integer(300));
    form.SetProperty("ClientWidth", TFormValue::Integer(400));
    return form;
}

// ---------------------------------------------------------------- loading and saving

void TDesignDocument::Clear()
{
    // The commands hold copies of the old design, so undoing one after a load would bring that
    // design back.
    FUndo->clear();
    // Makes MayChange() ask AllowFirstChange again for the next design.
    FFirstChangeAllowed = false;
    // A load is no edit: the code side already holds the loaded components.
    FForm = NewForm();
    emit Changed();
}

void TDesignDocument::Load(const QByteArray &design)
{
    // Runs before the text is read, so a design that cannot be read or has bad classes throws and
    // leaves an empty new form, not the previous one. Blank input ends with that empty form too.
    Clear();
    if (design.trimmed().isEmpty())
        return;
    // Read and checked in a local, so FForm takes over a form after its classes have passed.
    TFormObject form = TFormText::Read(TBinaryForm::DesignToText(design));
    FRegistry.CheckClasses(form);
    FForm = form;
    emit Changed();
}

void TDesignDocument::LoadClassDesign(const QByteArray &design)
{
    // The design may carry another name or class for its root. Both are forced to FormName and
    // FormClass afterwards, and listeners then get a further Changed.
    Load(design);
    if (FForm.Name == FormName && FForm.ClassName == FormClass)
        return;
    FForm.Name = FormName;
    FForm.ClassName = FormClass;
    emit Changed();
}

QByteArray TDesignDocument::Text() const
{
    // Works on a copy, so storing the design neither changes the form nor adds to the history.
    TFormObject form = FForm;
    // The design form stores Left always and ParentFont only when true.
    if (!form.Property("Left"))
        form.SetProperty("Left", TFormValue::Integer(0));
    if (const TFormProperty *font = form.Property("ParentFont"); font && font->Value.Type != TFormValueType::fvTrue)
        form.Properties.removeIf([](const TFormProperty &p) { return p.Name == "ParentFont"; });
    return TFormText::Write(form);
}

void TDesignDocument::SetKeepsHistory(bool keep)
{
    // Switching it off also drops the commands already there: edits made without a record would
    // leave them pointing at forms that no longer follow one another.
    FKeepsHistory = keep;
    if (!keep)
        FUndo->clear();
}

QString TDesignDocument::Check() const
{
    // Returns the first problem as a message and an empty string when there is none. The classes
    // come first, because the handler test below looks properties up by class.
    try {
        FRegistry.CheckClasses(FForm);
    } catch (const EFormError &e) {
        return e.message();
    }
    // Handlers are methods of the form class: their names keep the member-name grammar too.
    QString handler;
    const std::function<void(const TFormObject &)> handlers = [&](const TFormObject &o) {
        for (const TFormProperty &p : o.Properties) {
            const auto info = FRegistry.Find(o.ClassName) ? FRegistry.FindProperty(o.ClassName, p.Name) : std::nullopt;
            // Looks at event properties alone. The value must be an identifier that is not empty,
            // which is tested before its first character is read. Once a message is set the walk
            // goes on but keeps that first one.
            if (handler.isEmpty() && info && info->Kind == TFormTypeKind::tkMethod
                && (p.Value.Type != TFormValueType::fvIdent || p.Value.Text.isEmpty()
                    || !IsFormNameStart(p.Value.Text.at(0)) || !IsValidMemberName(p.Value.Text)))
                handler = QStringLiteral("Handler \"%1\" of %2.%3 is not a valid method name")
                              .arg(PrintableServerName(p.Value.Scalar()), QString::fromLatin1(o.Name),
                                   QString::fromLatin1(p.Name));
        }
        for (const TFormObject &c : o.Children)
            handlers(c);
    };
    handlers(FForm);
    if (!handler.isEmpty())
        return handler;
    // Names are compared in lower case, so Button1 and BUTTON1 count as the same. Reading the
    // first character is possible because ComponentNames() leaves out empty names.
    QSet<QByteArray> seen;
    for (const QByteArray &name : ComponentNames()) {
        if (!IsFormNameStart(name.at(0)) || !IsValidMemberName(name))
            return QStringLiteral("Component name \"%1\" is not a valid member name").arg(PrintableServerName(name));
        if (seen.contains(name.toLower()))
            return QStringLiteral("Component name \"%1\" is used twice").arg(PrintableServerName(name));
        seen.insert(name.toLower());
    }
    return {};
}

QString TDesignDocument::CheckDesign(const QByteArray &design, const TFormClassRegistry &registry)
{
    // A temporary document does the loading, so the caller's design is untouched. Form errors
    // become the returned message; other exceptions pass through.
    TDesignDocument document(registry);
    try {
        document.Load(design);
    } catch (const EFormError &e) {
        return e.message();
    }
    return document.Check();
}

// Stops edits, undo and redo; loading another design still works.
void TDesignDocument::SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

// ---------------------------------------------------------------- components

TFormObject *TDesignDocument::FindMutable(TFormObject &root, const QByteArray &name) const
{
    // Matches the exact case and tests the root before its descendants. The pointer leads into the
    // tree, so it must not be used after the Children list that holds the object has been changed.
    if (root.Name == name)
        return &root;
    for (TFormObject &child : root.Children)
        if (TFormObject *found = FindMutable(child, name))
            return found;
    return nullptr;
}

const TFormObject *TDesignDocument::Find(const QByteArray &name) const
{
    // An empty name finds nothing here, although the tree can hold unnamed blocks.
    return name.isEmpty() ? nullptr : FForm.Find(name);
}

QByteArray TDesignDocument::ParentOf(const QByteArray &name) const
{
    // Returns the name of the direct parent. It is empty for an unknown name, for the form itself
    // and for a component that sits in an unnamed block.
    const std::function<const TFormObject *(const TFormObject &)> walk =
        [&](const TFormObject &o) -> const TFormObject * {
        for (const TFormObject &child : o.Children) {
            if (child.Name == name)
                return &o;
            if (const TFormObject *found = walk(child))
                return found;
        }
        return nullptr;
    };
    const TFormObject *parent = walk(FForm);
    return parent ? parent->Name : QByteArray();
}

QByteArrayList TDesignDocument::ComponentNames() const
{
    QByteArrayList names;
    Collect(FForm, names);
    return names;
}

bool TDesignDocument::IsVisual(const QByteArray &className) const { return IsVisual(FRegistry, className); }

bool TDesignDocument::IsVisual(const TFormClassRegistry &registry, const QByteArray &className)
{
    // TMGL descends from TControl in the registry's terms or not, either way it is handled as
    // non-visual: no size is stored and it is placed on the form.
    return registry.InheritsFrom(className, "TControl") && !registry.InheritsFrom(className, "TMGL");
}

bool TDesignDocument::IsContainer(const QByteArray &className) const
{
    for (const char *base :
         {"TCustomForm", "TPanel", "TGroupBox", "TScrollBox", "TTabSheet", "TDock97", "TToolbar97", "TNotebook"})
        if (FRegistry.InheritsFrom(className, base))
            return true;
    return false;
}

QRect TDesignDocument::StoredBounds(const TFormObject &o)
{
    // One of the two client properties is enough to treat the object as a form: it then starts at
    // 0,0 and a missing side takes 400 or 300. Other objects use their stored place, and a missing
    // value counts as 0.
    if (o.Property("ClientWidth") || o.Property("ClientHeight"))
        return QRect(0, 0, int(IntProperty(o, "ClientWidth", 400)), int(IntProperty(o, "ClientHeight", 300)));
    return QRect(int(IntProperty(o, "Left", 0)), int(IntProperty(o, "Top", 0)), int(IntProperty(o, "Width", 0)),
                 int(IntProperty(o, "Height", 0)));
}

QRect TDesignDocument::Bounds(const QByteArray &name) const
{
    const TFormObject *o = Find(name);
    return o ? StoredBounds(*o) : QRect();
}

QByteArray TDesignDocument::UniqueName(const QByteArray &className) const
{
    // The first letter of the class is cut off, so TButton gives Button1, Button2 and so on. The
    // lowest free number is taken: with Button1 and Button3 present the result is Button2. A class
    // name of one letter would leave nothing, hence the fixed stem.
    const QByteArray stem = className.size() > 1 ? className.mid(1) : QByteArray("Component");
    QSet<QByteArray> taken;
    for (const QByteArray &n : ComponentNames())
        taken.insert(n.toLower());
    for (int i = 1;; ++i) {
        const QByteArray name = stem + QByteArray::number(i);
        if (!taken.contains(name.toLower()))
            return name;
    }
}

bool TDesignDocument::IsValidComponentName(const QByteArray &name) const
{
    // The empty test comes first, as the next one reads the first character.
    if (name.isEmpty() || !IsFormNameStart(name.at(0)) || !IsValidMemberName(name))
        return false;
    for (const QByteArray &n : ComponentNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    // The form's own name is no component name, so it is compared separately. A component's
    // current name counts as taken too.
    return name.compare(FForm.Name, Qt::CaseInsensitive) != 0;
}

// ---------------------------------------------------------------- edits

QList<TDesignDocument::TNameChange> TDesignDocument::NameChanges(const TFormObject &from, const TFormObject &to,
                                                                 const TNameChange *rename)
{
    // In the forms' own order, so the code side hears of the components as they are placed.
    QByteArrayList beforeNames, afterNames;
    QHash<QByteArray, QByteArray> before, after;
    const std::function<void(const TFormObject &, QByteArrayList &, QHash<QByteArray, QByteArray> &)> collect =
        [&](const TFormObject &o, QByteArrayList &names, QHash<QByteArray, QByteArray> &into) {
            for (const TFormObject &c : o.Children) {
                if (!c.Name.isEmpty()) {
                    names << c.Name;
                    into.insert(c.Name, c.ClassName);
                }
                collect(c, names, into);
            }
        };
    collect(from, beforeNames, before);
    collect(to, afterNames, after);
    QList<TNameChange> changes;
    // A rename would otherwise look like one component removed and another added. It is reported
    // as a single change, and both names are then left out of the comparison.
    if (rename) {
        changes << *rename;
        before.remove(rename->OldName);
        after.remove(rename->NewName);
    }
    // Removals are reported before additions. Going from Edit1 and Button1 to Edit1 and Memo1
    // gives Button1 with an empty new name, then Memo1 with an empty old name. A name present on
    // both sides gives nothing, even when its class differs.
    for (const QByteArray &name : std::as_const(beforeNames))
        if (before.contains(name) && !after.contains(name))
            changes << TNameChange{before.value(name), name, {}};
    for (const QByteArray &name : std::as_const(afterNames))
        if (after.contains(name) && !before.contains(name))
            changes << TNameChange{after.value(name), {}, name};
    return changes;
}

void TDesignDocument::Replace(const TFormObject &form, const TNameChange *rename)
{
    // Compared with the form still in place, so this has to come before FForm is assigned.
    const QList<TNameChange> changes = NameChanges(FForm, form, rename);
    if (NameChanging) {
        // Counts the changes the code side has accepted; when a call throws, it is the index of
        // the refused one.
        qsizetype told = 0;
        try {
            for (; told < changes.size(); ++told)
                NameChanging(changes[told].ClassName, changes[told].OldName, changes[told].NewName);
        } catch (const std::exception &) {
            // Refused: the code side takes back what it already did, so it matches the form that
            // stays.
            while (told-- > 0) {
                // Goes backwards from the last accepted change. If the third of three throws, told
                // is 2, and changes 1 and 0 are taken back with their names swapped, while the
                // refused one is left alone.
                const TNameChange &c = changes[told];
                // A failure while taking back is swallowed, so that the remaining changes are
                // still taken back and the caller gets the first exception.
                try {
                    NameChanging(c.ClassName, c.NewName, c.OldName);
                } catch (const std::exception &) {}
            }
            throw;
        }
    }
    // From here on nothing refuses. The form is in place before both signals, so listeners that
    // query the document see the new state.
    FForm = form;
    if (!changes.isEmpty())
        emit NamesChanged(changes);
    emit Changed();
}

bool TDesignDocument::Step(bool back)
{
    // The stack's index is the number of commands in effect. With three commands and one undone it
    // is 2: undo takes command 1 and redo takes command 2.
    const int at = back ? FUndo->index() - 1 : FUndo->index();
    if (FReadOnly || at < 0 || at >= FUndo->count())
        return false;
    // The form changes first: refused, the stack has not moved either.
    static_cast<TDesignChangeCommand *>(const_cast<QUndoCommand *>(FUndo->command(at)))->Apply(back);
    // Tells the command that its form is already in place, so the stack moves without applying it
    // a second time.
    FStepInPlace = true;
    back ? FUndo->undo() : FUndo->redo();
    FStepInPlace = false;
    return true;
}

bool TDesignDocument::Undo() { return Step(true); }

bool TDesignDocument::Redo() { return Step(false); }

bool TDesignDocument::MayChange()
{
    if (FReadOnly)
        return false;
    // The question is put once per loaded design. A refusal is not remembered, so the next edit
    // asks again; without a callback the change is allowed.
    if (!FFirstChangeAllowed) {
        if (AllowFirstChange && !AllowFirstChange())
            return false;
        FFirstChangeAllowed = true;
    }
    return true;
}

bool TDesignDocument::Change(const QString &text, const std::function<void(TFormObject &)> &edit,
                             const TNameChange *rename)
{
    if (FReadOnly)
        return false;
    // The edit runs on a copy and before permission is asked, so an edit function should do
    // nothing but change the form it is given.
    TFormObject after = FForm;
    edit(after);
    // An edit without effect returns false and leaves no undo step, and it does not make
    // MayChange() ask the user's side for nothing.
    if (after == FForm || !MayChange())
        return false;
    // Replace() can throw, so the command is pushed after it: a refused edit leaves no entry in
    // the history. The form before is copied first, as Replace() overwrites it.
    const auto apply = [&] {
        TFormObject before = FForm;
        Replace(after, rename);
        if (FKeepsHistory)
            FUndo->push(new TDesignChangeCommand(*this, text, std::move(before), std::move(after), rename));
    };
    // Inside Together() the surrounding Recording call already covers this edit, so it is applied
    // directly.
    if (Recording && !FTogether)
        Recording(apply);
    else
        apply();
    return true;
}

void TDesignDocument::Together(const std::function<void()> &Steps)
{
    // Without a recorder, or within an outer Together(), the steps simply run. Each edit among
    // them still pushes its own undo command.
    if (!Recording || FTogether) {
        Steps();
        return;
    }
    FTogether = true;
    // Resets the flag on an exception as well; left set, later edits would go past Recording.
    const auto done = qScopeGuard([this] { FTogether = false; });
    Recording(Steps);
}

QByteArray TDesignDocument::Insert(const QByteArray &className, const QByteArray &parent, QPoint pos)
{
    const TFormClassDescriptor *descriptor = FRegistry.Find(className);
    if (!descriptor)
        return {};
    // The registry's own spelling of the class is used from here on, not the one passed in.
    const QByteArray name = UniqueName(descriptor->Name);
    TFormObject component = FRegistry.Create(descriptor->Name, name);
    const bool visual = IsVisual(descriptor->Name);
    SetRect(component, QRect(pos, DefaultSize(FRegistry, descriptor->Name)), visual);
    // A new component shows its name, as its caption or, for an edit field, as its text.
    if (FRegistry.FindProperty(descriptor->Name, "Caption"))
        FRegistry.SetValue(component, "Caption", TFormValue::String(name));
    else if (FRegistry.InheritsFrom(descriptor->Name, "TEdit"))
        FRegistry.SetValue(component, "Text", TFormValue::String(name));
    const TFormObject *target = Find(parent);
    // Non-visual components and controls dropped outside a container live on the form.
    const QByteArray owner = visual && target && IsContainer(target->ClassName) ? parent : FForm.Name;
    // A control that takes the focus comes last in its container's tab order.
    if (FRegistry.InheritsFrom(descriptor->Name, "TWinControl") && FRegistry.FindProperty(descriptor->Name, "TabOrder"))
        FRegistry.SetValue(component, "TabOrder",
                           TFormValue::Integer(TabOrderNames(owner == FForm.Name ? QByteArray() : owner).size()));
    const bool done = Change(QStringLiteral("Insert %1").arg(QString::fromLatin1(name)), [&](TFormObject &form) {
        TFormObject *o = FindMutable(form, owner);
        if (!o)
            return;
        // A notebook keeps its controls on its pages (unnamed blocks): a control goes to the
        // page shown.
        QList<TFormObject *> pages;
        for (TFormObject &c : o->Children)
            if (c.Name.isEmpty() && c.ClassName.compare("TPage", Qt::CaseInsensitive) == 0)
                pages << &c;
        // The pointers lead into the notebook's Children, which stay unchanged here: the new
        // control goes into the list of the page. A PageIndex outside the pages falls back to the
        // first, so 5 with three pages gives page 0.
        if (!pages.isEmpty() && FRegistry.InheritsFrom(o->ClassName, "TNotebook")) {
            const qint64 shown = IntProperty(*o, "PageIndex", 0);
            o = pages[shown >= 0 && shown < pages.size() ? shown : 0];
        }
        o->Children.append(component);
    });
    // Empty when the edit was refused, so a caller never selects a component that is not there.
    return done ? name : QByteArray();
}

bool TDesignDocument::Delete(const QByteArrayList &names)
{
    // The form itself cannot go, as RemoveNamed() looks at descendants. Names that match nothing
    // make no change, and the result is then false.
    const QSet<QByteArray> set(names.begin(), names.end());
    return Change(QStringLiteral("Delete"), [&](TFormObject &form) { RemoveNamed(form, set); });
}

bool TDesignDocument::SetBounds(const QHash<QByteArray, QRect> &bounds, const QString &text)
{
    // All the rectangles go into one edit and so into one undo step. Unknown names are passed
    // over, and so is the form itself.
    return Change(text, [&](TFormObject &form) {
        for (auto it = bounds.begin(); it != bounds.end(); ++it)
            if (TFormObject *o = FindMutable(form, it.key()); o && o != &form)
                SetRect(*o, it.value(), IsVisual(o->ClassName));
    });
}

bool TDesignDocument::MoveBy(const QByteArrayList &names, int dx, int dy)
{
    QHash<QByteArray, QRect> bounds;
    // Unknown names are left out, as Bounds() would give an empty rectangle for them.
    for (const QByteArray &name : names)
        if (Find(name))
            bounds.insert(name, Bounds(name).translated(dx, dy));
    return SetBounds(bounds, QStringLiteral("Move"));
}

bool TDesignDocument::SizeBy(const QByteArrayList &names, int dw, int dh)
{
    QHash<QByteArray, QRect> bounds;
    for (const QByteArray &name : names)
        if (const TFormObject *o = Find(name); o && IsVisual(o->ClassName)) {
            QRect r = Bounds(name);
            // A side stops at 0: a width of 30 changed by -50 gives 0, not -20. Left and top stay
            // where they are.
            r.setWidth(std::max(0, r.width() + dw));
            r.setHeight(std::max(0, r.height() + dh));
            bounds.insert(name, r);
        }
    return SetBounds(bounds, QStringLiteral("Size"));
}

bool TDesignDocument::Rename(const QByteArray &oldName, const QByteArray &newName)
{
    if (!Find(oldName) || oldName == FForm.Name || !IsValidComponentName(newName))
        return false;
    // Handed on to Replace() so that the code side hears of a rename and not of a removal and an
    // addition. The class is copied here, before the form is edited.
    const TNameChange rename{Find(oldName)->ClassName, oldName, newName};
    return Change(
        QStringLiteral("Rename"),
        [&](TFormObject &form) {
            if (TFormObject *o = FindMutable(form, oldName))
                o->Name = newName;
        },
        &rename);
}

bool TDesignDocument::SetProperties(const QByteArrayList &names, const QByteArray &property, const TFormValue &value)
{
    return Change(QStringLiteral("Change %1").arg(QString::fromLatin1(property)), [&](TFormObject &form) {
        for (const QByteArray &name : names) {
            TFormObject *o = FindMutable(form, name);
            if (!o)
                continue;
            // A null value means removing the stored property, not storing a null in it.
            if (value.Type == TFormValueType::fvNull)
                o->Properties.removeIf([&](const TFormProperty &p) { return p.Name == property; });
            else
                FRegistry.SetValue(*o, property, value);
        }
    });
}

bool TDesignDocument::SetChildren(const QByteArray &name, const QString &text, const QList<TFormObject> &children)
{
    // Puts in the whole list at once. Which names came or went is worked out later by
    // NameChanges().
    return Change(text, [&](TFormObject &form) {
        if (TFormObject *o = FindMutable(form, name))
            o->Children = children;
    });
}

QByteArray TDesignDocument::CopyText(const QByteArrayList &names) const
{
    QByteArray text;
    for (const QByteArray &name : names) {
        // A component inside another chosen one comes with it.
        bool inside = false;
        // Climbs from parent to parent until the form or an unnamed block ends it. With Panel1 and
        // its Button1 both chosen, only Panel1 is written, as its text already contains the
        // button.
        for (QByteArray p = ParentOf(name); !p.isEmpty() && p != FForm.Name; p = ParentOf(p))
            inside = inside || names.contains(p);
        if (const TFormObject *o = Find(name); o && o != &FForm && !inside)
            text += TFormText::Write(*o);
    }
    return text;
}

QByteArrayList TDesignDocument::Paste(const QByteArray &text, const QByteArray &parent, QPoint offset)
{
    // The blocks are read as the children of one wrapping object.
    const TFormObject clip = TFormText::Read("object Clipboard: TForm\r\n" + text + "\r\nend\r\n");
    // Throws on a class it does not accept, before anything in the design is touched.
    FRegistry.CheckClasses(clip);
    QSet<QByteArray> taken;
    for (const QByteArray &n : ComponentNames())
        taken.insert(n.toLower());
    taken.insert(FForm.Name.toLower());
    QByteArrayList top;
    std::function<void(TFormObject &)> rename = [&](TFormObject &o) {
        // A name that is free stays. A taken one gets the stem of its class and the lowest free
        // number, children included.
        if (!o.Name.isEmpty() && taken.contains(o.Name.toLower())) {
            QByteArray stem = o.ClassName.mid(1);
            for (int i = 1;; ++i)
                if (!taken.contains((stem + QByteArray::number(i)).toLower())) {
                    o.Name = stem + QByteArray::number(i);
                    break;
                }
        }
        // Names given out count as taken at once, so blocks pasted together cannot clash: two
        // called Button1, pasted beside an existing Button1, become Button2 and Button3.
        taken.insert(o.Name.toLower());
        for (TFormObject &c : o.Children)
            rename(c);
    };
    const TFormObject *target = Find(parent);
    const QByteArray owner = target && IsContainer(target->ClassName) ? parent : FForm.Name;
    // A control lands inside its owner's client area, wherever it was copied from.
    const QSize client = Bounds(owner).size();
    QList<TFormObject> blocks = clip.Children;
    for (TFormObject &block : blocks) {
        rename(block);
        const bool visual = IsVisual(block.ClassName);
        QRect bounds = StoredBounds(block).translated(offset);
        // The upper limit is kept at 0 or more, since std::clamp needs its limits in order; a
        // control larger than the client area thus lands at 0. In a client width of 400, a control
        // 75 wide that would start at 398 moves to 325.
        if (visual)
            bounds.moveTo(std::clamp(bounds.left(), 0, std::max(0, client.width() - bounds.width())),
                          std::clamp(bounds.top(), 0, std::max(0, client.height() - bounds.height())));
        SetRect(block, bounds, visual);
        top << block.Name;
    }
    const bool done = Change(QStringLiteral("Paste"), [&](TFormObject &form) {
        TFormObject *o = FindMutable(form, owner);
        for (const TFormObject &block : blocks)
            // Non-visual components always go to the form.
            (IsVisual(block.ClassName) ? o : &form)->Children.append(block);
    });
    return done ? top : QByteArrayList();
}

// ---------------------------------------------------------------- layout commands

bool TDesignDocument::Align(const QByteArrayList &names, THorzAlign horz, TVertAlign vert)
{
    // The first chosen component is the reference for the others, so the order of names matters.
    // The form and unknown names are left out.
    QList<QByteArray> chosen;
    for (const QByteArray &n : names)
        if (const TFormObject *o = Find(n); o && o != &FForm)
            chosen << n;
    if (chosen.isEmpty())
        return false;
    QHash<QByteArray, QRect> bounds;
    for (const QByteArray &n : chosen)
        bounds.insert(n, Bounds(n));
    // A copy, because the rectangles in the hash are moved further down.
    const QRect first = bounds.value(chosen.first());
    // The parent of the first chosen component serves as the window for all of them.
    const QRect window = Bounds(ParentOf(chosen.first()) == FForm.Name ? FForm.Name : ParentOf(chosen.first()));
    const auto spread = [&](bool horizontal) {
        QList<QByteArray> order = chosen;
        std::sort(order.begin(), order.end(), [&](const QByteArray &a, const QByteArray &b) {
            return horizontal ? bounds[a].left() < bounds[b].left() : bounds[a].top() < bounds[b].top();
        });
        // The two outermost stay in place, so with fewer than three there is nothing to spread.
        if (order.size() < 3)
            return;
        const int from = horizontal ? bounds[order.first()].left() : bounds[order.first()].top();
        const int to = horizontal ? bounds[order.last()].left() : bounds[order.last()].top();
        for (int i = 1; i < order.size() - 1; ++i) {
            QRect &r = bounds[order[i]];
            // Spaces the left or top edges, not the gaps between controls. Multiplying before
            // dividing keeps rounding from adding up: lefts of 0, 10 and 100 put the middle one at
            // 0 + 100 * 1 / 2 = 50.
            const int at = from + (to - from) * i / int(order.size() - 1);
            horizontal ? r.moveLeft(at) : r.moveTop(at);
        }
    };
    for (const QByteArray &n : chosen) {
        QRect &r = bounds[n];
        switch (horz) {
        case THorzAlign::Lefts:
            r.moveLeft(first.left());
            break;
        case THorzAlign::Centers:
            // With the first at left 10 and 100 wide, a control 40 wide goes to 10 + 60 / 2 = 40.
            r.moveLeft(first.left() + (first.width() - r.width()) / 2);
            break;
        case THorzAlign::Rights:
            // Computed from left and width, because QRect::right() is one less than their sum.
            r.moveLeft(first.left() + first.width() - r.width());
            break;
        case THorzAlign::CenterInWindow:
            r.moveLeft((window.width() - r.width()) / 2);
            break;
        default:
            break;
        }
        switch (vert) {
        case TVertAlign::Tops:
            r.moveTop(first.top());
            break;
        case TVertAlign::Centers:
            r.moveTop(first.top() + (first.height() - r.height()) / 2);
            break;
        case TVertAlign::Bottoms:
            r.moveTop(first.top() + first.height() - r.height());
            break;
        case TVertAlign::CenterInWindow:
            r.moveTop((window.height() - r.height()) / 2);
            break;
        default:
            break;
        }
    }
    // Spreading needs the places of all the chosen together, so it runs after the loop, which
    // leaves that direction untouched for this mode.
    if (horz == THorzAlign::SpaceEqually)
        spread(true);
    if (vert == TVertAlign::SpaceEqually)
        spread(false);
    return SetBounds(bounds, QStringLiteral("Align"));
}

bool TDesignDocument::Size(const QByteArrayList &names, TSizeMode widthMode, int width, TSizeMode heightMode,
                           int height)
{
    QHash<QByteArray, QRect> bounds;
    for (const QByteArray &n : names)
        if (const TFormObject *o = Find(n); o && o != &FForm && IsVisual(o->ClassName))
            bounds.insert(n, Bounds(n));
    if (bounds.isEmpty())
        return false;
    const auto pick = [&](TSizeMode mode, int value, bool horizontal) {
        int result = value;
        // Shrink takes the smallest and Grow the largest of the chosen: widths of 50, 80 and 65
        // give 50 or 80. The first rectangle always replaces the starting value, so the number
        // passed in plays no part.
        if (mode == TSizeMode::Shrink || mode == TSizeMode::Grow) {
            bool firstOne = true;
            for (const QRect &r : std::as_const(bounds)) {
                const int v = horizontal ? r.width() : r.height();
                if (firstOne || (mode == TSizeMode::Grow ? v > result : v < result))
                    result = v;
                firstOne = false;
            }
        }
        return result;
    };
    // Both sizes are picked before the loop alters any rectangle.
    const int w = pick(widthMode, width, true);
    const int h = pick(heightMode, height, false);
    for (QRect &r : bounds) {
        if (widthMode != TSizeMode::None)
            r.setWidth(w);
        if (heightMode != TSizeMode::None)
            r.setHeight(h);
    }
    return SetBounds(bounds, QStringLiteral("Size"));
}

bool TDesignDocument::Scale(int percent)
{
    if (percent <= 0)
        return false;
    // Integer division drops the fraction: 75 at 50 percent becomes 37, and 37 at 200 percent
    // becomes 74, so scaling back need not restore the old size.
    const auto scaled = [percent](qint64 v) { return v * percent / 100; };
    return Change(QStringLiteral("Scale"), [&](TFormObject &form) {
        std::function<void(TFormObject &, bool)> walk = [&](TFormObject &o, bool root) {
            for (const char *p : {"Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight"}) {
                // The form's own place on the screen stays.
                if (root && (qstrcmp(p, "Left") == 0 || qstrcmp(p, "Top") == 0))
                    continue;
                // Properties that are not stored are not added.
                if (o.Property(p))
                    SetInt(o, p, scaled(IntProperty(o, p, 0)));
            }
            for (TFormObject &c : o.Children)
                walk(c, false);
        };
        walk(form, true);
    });
}

QByteArrayList TDesignDocument::NonVisualNames() const
{
    QByteArrayList names;
    // Looks at the form's direct children, in the order in which they are stored.
    for (const TFormObject &c : FForm.Children)
        if (!IsVisual(c.ClassName))
            names << c.Name;
    return names;
}

bool TDesignDocument::SetCreationOrder(const QByteArrayList &names)
{
    return Change(QStringLiteral("Creation Order"), [&](TFormObject &form) {
        // The non-visual components take the places they held, in the new order.
        QList<int> places;
        for (int i = 0; i < form.Children.size(); ++i)
            if (names.contains(form.Children[i].Name))
                places << i;
        QList<TFormObject> ordered;
        for (const QByteArray &n : names)
            for (const TFormObject &c : std::as_const(form.Children))
                if (c.Name == n)
                    ordered << c;
        // A name listed twice makes the counts differ; the form is then left as it is and Change()
        // returns false. A name that is not on the form appears in neither list and does no harm.
        if (ordered.size() != places.size())
            return;
        // With Timer1, Button1, Query1 on the form and the order Query1, Timer1, places are 0 and
        // 2 and the result is Query1, Button1, Timer1. The ordered objects are copies, so
        // overwriting is no problem.
        for (int i = 0; i < places.size(); ++i)
            form.Children[places[i]] = ordered[i];
    });
}

QByteArrayList TDesignDocument::TabOrderNames(const QByteArray &container) const
{
    const TFormObject *parent = container.isEmpty() ? &FForm : Find(container);
    if (!parent)
        return {};
    QList<std::pair<qint64, int>> order;
    QByteArrayList candidates;
    for (const TFormObject &c : parent->Children)
        if (FRegistry.InheritsFrom(c.ClassName, "TWinControl") && FRegistry.FindProperty(c.ClassName, "TabOrder"))
            candidates << c.Name;
    for (int i = 0; i < candidates.size(); ++i) {
        const qint64 tab = IntProperty(*Find(candidates[i]), "TabOrder", -1);
        // A control without a TabOrder, or with a negative one, sorts last. The index in the pair
        // settles ties by the order of the children: orders of 2, none and 0 give the third, the
        // first, then the second.
        order.append({tab < 0 ? std::numeric_limits<qint64>::max() : tab, i});
    }
    std::stable_sort(order.begin(), order.end());
    QByteArrayList names;
    for (const auto &o : order)
        names << candidates[o.second];
    return names;
}

bool TDesignDocument::SetTabOrder(const QByteArray &container, const QByteArrayList &names)
{
    return Change(QStringLiteral("Tab Order"), [&](TFormObject &form) {
        // The number is the position in names, counting entries that are skipped for lying outside
        // the container: if the second of three is skipped, the others get 0 and 2. An empty
        // container stands for the form.
        for (int i = 0; i < names.size(); ++i)
            if (TFormObject *o = FindMutable(form, names[i]);
                o && o != &form && ParentOf(names[i]) == (container.isEmpty() ? form.Name : container))
                FRegistry.SetValue(*o, "TabOrder", TFormValue::Integer(i));
    });
}
