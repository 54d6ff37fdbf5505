#pragma once

#include "listcodec/tolvanerror.h"
#include "platform/forms/formobject.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPoint>

#include <functional>

// The meeting point of the Design page's parts. The design surface owns the designed form and
// implements TDesignerHost; the object inspector, the component list, the menu designer, the
// object explorer and the code designer bridge read the form and change it only through it. The
// palette implements TPaletteSource, which the surface asks for the class to insert.
//
// Components are named by their component name (unique on a form); the form itself answers to
// its own name (the root object's Name, "DesignForm"). Property paths name a published property,
// with dots into nested class properties: "Caption", "Font.Style", "Query.QueryClass".

// A change the design refused after the user was told why (the class lock's own message, or the
// source-control hook's): the caller abandons the change and shows nothing more.
class EDesignChangeRefused : public ETolvanUserError
{
public:
    EDesignChangeRefused() : ETolvanUserError(QStringLiteral("The design was not changed.")) {}
};

// The code side of a component's name: the bridge keeps one property of the form class per
// component. The surface calls ControlNameChanging before it inserts (OldName empty), deletes
// (NewName empty) or renames a component, and also when an undo or redo does one of these; an
// exception (ETolvanUserError) abandons the change and leaves the form as it was.
class TDesignCodeLink
{
public:
    virtual ~TDesignCodeLink() = default;
    virtual void ControlNameChanging(const QByteArray &ClassName, const QByteArray &OldName,
                                     const QByteArray &NewName) = 0;
};

// What the palette offers the surface.
class TPaletteSource
{
public:
    virtual ~TPaletteSource() = default;
    // The palette class a click on the form inserts ("CEdit"); empty when none is pending. While
    // a class is pending a click on a component inserts instead of selecting it.
    virtual QByteArray PendingClass() const = 0;
    // The surface inserted a component of the pending class: the palette lifts its buttons,
    // puts the arrow down and clears the pending class.
    virtual void ComponentInserted() = 0;
    // The palette image index of a class (the first palette item whose name less its first
    // letter matches: TTimer -> CTimer's), -1 when none. Non-visual components show it.
    virtual int GlyphIndex(const QByteArray &ClassName) const = 0;
};

// The design surface as the other parts of the Design page see it.
class TDesignerHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // ---- The design
    // The designed form as data, current after every change: the root object is the form
    // (class TDesignForm), its children the components in creation order, nested as placed.
    virtual const TFormObject &Form() const = 0;
    // The component (or the form) of that name, null when there is none.
    const TFormObject *Component(const QByteArray &Name) const
    {
        const TFormObject &form = Form();
        return Name.isEmpty() ? nullptr : form.Find(Name);
    }
    // Whether the design may not be changed: a class locked by another user or protected. The
    // inspector is then read-only and the surface inserts, moves and deletes nothing.
    virtual bool ReadOnly() const = 0;

    // ---- Selection
    // The selected components in selection order, the first the one the inspector shows; the
    // form's name when the form itself is selected, empty when nothing is designed.
    virtual QByteArrayList Selection() const = 0;
    // Selects the named components (unknown names are skipped); the surface shows the choice.
    virtual void Select(const QByteArrayList &Names) = 0;

    // The right to change the design, asked before a change that also reaches the class (the
    // handler an event gets): ETolvanUserError for a read-only design; on the first change of a
    // loaded design the class lock is taken, and its refusal, already told, is
    // EDesignChangeRefused (the design turns read-only).
    virtual void PermitChange()
    {
        if (ReadOnly())
            throw ETolvanUserError(QStringLiteral("The design is read-only: the class is locked."));
    }

    // ---- Changes (each one undoable step, the widgets refreshed, DesignChanged emitted)
    // Sets a property of the named components. A null value (TFormValueType::fvNull) takes the
    // property out, so the component has its default again. The value has passed the
    // generator's checks of its kind. ETolvanUserError when the change is refused (read-only
    // design, a value the component refuses; EDesignChangeRefused when the class lock was
    // refused); nothing changes then. Every change below asks PermitChange first.
    virtual void SetProperty(const QByteArrayList &Components, const QByteArray &PropertyPath,
                             const TFormValue &Value) = 0;
    // Inserts a component of a palette class at a point of the named container (the form's name
    // for the form), with the designer's default size and the first free name; returns its name.
    virtual QByteArray InsertComponent(const QByteArray &ClassName, const QByteArray &ParentName,
                                       const QPoint &Position) = 0;
    // Renames a component. ETolvanUserError for a name outside the member-name grammar, a name
    // taken on the form, or one the code link refuses; the old name stays.
    virtual void RenameComponent(const QByteArray &OldName, const QByteArray &NewName) = 0;
    // Deletes the named components with their children.
    virtual void DeleteComponents(const QByteArrayList &Names) = 0;
    // Runs Steps, the changes of one user action (a handler made for an event and named there),
    // as one change: the window records them as one entry of the class's undo stack.
    virtual void ChangeTogether(const std::function<void()> &Steps) { Steps(); }
    // Replaces the objects inside a component that are no designer objects of their own (a
    // chart's series) with Children, as one step named Text. Named objects that come or go are
    // told to the code link as inserted and deleted components are.
    virtual void SetChildren(const QByteArray &Component, const QString &Text, const QList<TFormObject> &Children) = 0;

    // ---- Links (owned elsewhere; null when absent)
    TDesignCodeLink *CodeLink = nullptr;
    TPaletteSource *Palette = nullptr;

signals:
    void SelectionChanged();
    // Any change of the form's data: a property, a component added, removed, renamed or moved,
    // an undo or redo, a new design loaded.
    void DesignChanged();
    void ComponentAdded(const QByteArray &Name, const QByteArray &ClassName);
    void ComponentRemoved(const QByteArray &Name, const QByteArray &ClassName);
    void ComponentRenamed(const QByteArray &OldName, const QByteArray &NewName, const QByteArray &ClassName);
    void ReadOnlyChanged(bool ReadOnly);
};
