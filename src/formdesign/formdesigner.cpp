/*
 * Puts the host interface in front of one design document, which holds the form and makes the
 * edits, while the selection is kept here. An edit asks for permission, goes to the document, and
 * comes back through the document's signals, which are passed on as the host's own. Undo and load
 * take the same way back, so the selection is corrected in the Changed handler and not in each
 * edit.
 */
#include "formdesign/formdesigner.h"

#include "formdesign/designdocument.h"
#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"

TFormDesigner::TFormDesigner(QObject *parent) : TFormDesigner(TFormClassRegistry::Instance(), parent) {}

// The document keeps a reference to the registry, so the registry must outlive this object.
TFormDesigner::TFormDesigner(const TFormClassRegistry &registry, QObject *parent)
    : TDesignerHost(parent), FDocument(new TDesignDocument(registry, this))
{
    setObjectName(QStringLiteral("FormDesigner"));
    // CodeLink is read at each call, so it may be set after construction. An exception from it
    // passes through to the document, which then abandons the change.
    FDocument->NameChanging = [this](const QByteArray &cls, const QByteArray &oldName, const QByteArray &newName) {
        if (CodeLink)
            CodeLink->ControlNameChanging(cls, oldName, newName);
    };
    connect(FDocument, &TDesignDocument::NamesChanged, this,
            [this](const QList<TDesignDocument::TNameChange> &changes) {
                for (const auto &c : changes) {
                    if (c.OldName.isEmpty())
                        emit ComponentAdded(c.NewName, c.ClassName);
                    else if (c.NewName.isEmpty())
                        emit ComponentRemoved(c.OldName, c.ClassName);
                    else
                        emit ComponentRenamed(c.OldName, c.NewName, c.ClassName);
                }
            });
    connect(FDocument, &TDesignDocument::Changed, this, [this] {
        // Names that went (a delete, an undo) leave the selection; nothing left selects the form.
        QByteArrayList kept;
        for (const QByteArray &name : std::as_const(FSelection))
            if (Component(name))
                kept << name;
        // An empty result counts as a change even when the selection was empty before, since the
        // next line then selects the form.
        const bool selectionChanged = kept != FSelection || kept.isEmpty();
        // Stored before either signal goes out, so that slots asking for the selection find only
        // names on the form.
        FSelection = kept.isEmpty() ? QByteArrayList{FDocument->Form().Name} : kept;
        emit DesignChanged();
        if (selectionChanged)
            emit SelectionChanged();
    });
}

TFormDesigner::~TFormDesigner() = default;

QByteArray TFormDesigner::PendingClass() const { return Palette ? Palette->PendingClass() : QByteArray(); }

const TFormObject &TFormDesigner::Form() const { return FDocument->Form(); }

bool TFormDesigner::ReadOnly() const { return FDocument->ReadOnly(); }

void TFormDesigner::SetReadOnly(bool readOnly)
{
    if (readOnly == FDocument->ReadOnly())
        return;
    FDocument->SetReadOnly(readOnly);
    emit ReadOnlyChanged(readOnly);
}

void TFormDesigner::Select(const QByteArrayList &Names)
{
    QByteArrayList chosen;
    for (const QByteArray &name : Names)
        if (Component(name) && !chosen.contains(name))
            chosen << name;
    if (chosen == FSelection)
        return;
    FSelection = chosen;
    emit SelectionChanged();
}

// Never returns normally; InsertComponent relies on this to stop before it selects an empty name.
void TFormDesigner::Refused() const
{
    throw ETolvanUserError(ReadOnly() ? QStringLiteral("The design is read-only: the class is locked.")
                                      : QStringLiteral("The design was not changed."));
}

void TFormDesigner::PermitChange()
{
    // The base check throws first for a read-only design, so the first-change hook is not asked
    // then.
    TDesignerHost::PermitChange();
    // The first-change hook told the user why it refused.
    if (!FDocument->MayChange())
        throw EDesignChangeRefused();
}

void TFormDesigner::SetProperty(const QByteArrayList &Components, const QByteArray &PropertyPath,
                                const TFormValue &Value)
{
    PermitChange();
    FDocument->SetProperties(Components, PropertyPath, Value);
}

QByteArray TFormDesigner::InsertComponent(const QByteArray &ClassName, const QByteArray &ParentName,
                                          const QPoint &Position)
{
    PermitChange();
    const QByteArray name = FDocument->Insert(ClassName, ParentName, Position);
    if (name.isEmpty())
        Refused();
    Select({name});
    return name;
}

void TFormDesigner::RenameComponent(const QByteArray &OldName, const QByteArray &NewName)
{
    // Must come before the validity check, which rejects names in use: renaming Edit1 to Edit1
    // would otherwise fail.
    if (OldName == NewName)
        return;
    if (!FDocument->IsValidComponentName(NewName))
        throw ETolvanUserError(QStringLiteral("\"%1\" is not a valid component name").arg(ToUnicode(NewName)));
    // Asked only once the name is valid, so a mistyped name does not take the class lock.
    PermitChange();
    const bool selected = FSelection.contains(OldName);
    if (!FDocument->Rename(OldName, NewName))
        Refused();
    if (selected) {
        QByteArrayList names = FSelection;
        names.replace(names.indexOf(OldName), NewName);
        Select(names);
    }
}

void TFormDesigner::DeleteComponents(const QByteArrayList &Names)
{
    PermitChange();
    FDocument->Delete(Names);
}

// Asks no permission itself; the edits made inside Steps each do so.
void TFormDesigner::ChangeTogether(const std::function<void()> &Steps) { FDocument->Together(Steps); }

void TFormDesigner::SetChildren(const QByteArray &Component, const QString &Text, const QList<TFormObject> &Children)
{
    PermitChange();
    FDocument->SetChildren(Component, Text, Children);
}
