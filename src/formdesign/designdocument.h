#pragma once

#include "platform/forms/formobject.h"

#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class QUndoStack;
class TFormClassRegistry;

// The form being designed, without widgets: the design form and its components as a form object
// tree, read from and written to a class's design, and every edit the design surface and the
// layout dialogs make. Each edit runs inside the Recording hook, where its owner records it, and
// is one command of the document's own history while it keeps one; an edit of a read-only design,
// or one the first-change hook refuses, changes nothing.
class TDesignDocument : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *FormName = "DesignForm";
    static constexpr const char *FormClass = "TDesignForm";

    explicit TDesignDocument(QObject *parent = nullptr);
    explicit TDesignDocument(const TFormClassRegistry &registry, QObject *parent = nullptr);
    ~TDesignDocument() override;

    const TFormClassRegistry &Registry() const { return FRegistry; }
    QUndoStack *UndoStack() const { return FUndo; }

    // ---- Loading and saving
    // An empty form named DesignForm (the undo history goes).
    void Clear();
    // A design as a class keeps it: empty gives an empty form; form text or a binary form
    // otherwise. EFormError when it cannot be read or names a class the registry lacks; the form
    // is then empty.
    void Load(const QByteArray &design);
    // A class's design as the Design page shows it: as Load, with the form named DesignForm of
    // class TDesignForm whatever the design calls it (a form file's design keeps the names it
    // was written with), which is how the server stores every design: the inspector offers the
    // form's own properties, and what the page shows is what a save stores.
    void LoadClassDesign(const QByteArray &design);
    // The form text of the design, as the class keeps it: Left always, ParentFont only when true.
    QByteArray Text() const;
    const TFormObject &Form() const { return FForm; }
    // Undoes the last edit, or redoes the next undone one, of the document's own history; false
    // when there is none, the document keeps none or the design is read-only. When the code side
    // refuses the names the step touches (NameChanging throws), the form, the code side and the
    // history stay as they were and the exception reaches the caller.
    bool Undo();
    bool Redo();
    // Whether the document keeps a history of its edits (it does unless told otherwise). A
    // document whose owner records the edits elsewhere (the window, on the class's one undo
    // stack) keeps none: it is then only what the form looks like, and Undo and Redo do nothing.
    bool KeepsHistory() const { return FKeepsHistory; }
    void SetKeepsHistory(bool keep);
    // What a save needs of the design: every class known, every component name in the member-name
    // grammar and used once. Empty when sound, else the reason.
    QString Check() const;
    static QString CheckDesign(const QByteArray &design, const TFormClassRegistry &registry);

    // ---- Edit permission
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    // Asked once before the first edit after a load (the class lock); false refuses the edit.
    std::function<bool()> AllowFirstChange;
    // Whether the design takes an edit now: not when read-only; the first time after a load
    // AllowFirstChange is asked.
    bool MayChange();
    // Before components come, go or change their names, by an edit, an undo or a redo (an
    // inserted one has no old name, a deleted one no new name). An exception abandons the change.
    std::function<void(const QByteArray &ClassName, const QByteArray &OldName, const QByteArray &NewName)> NameChanging;
    // Runs each edit (not a load, nor a step of the document's own history): Edit puts the
    // changed form in place, telling NameChanging first. The owner records it around the call
    // (the window makes the edit and the members the code side makes for it one entry of the
    // class's undo stack); an exception from Edit abandons the edit and reaches the caller.
    // Unset, Edit simply runs.
    std::function<void(const std::function<void()> &Edit)> Recording;
    // Runs Steps (edits of the design and what the code side does with them) inside one call of
    // Recording, so that its owner records them as one edit; the edits in it do not call
    // Recording again.
    void Together(const std::function<void()> &Steps);

    // ---- Components
    const TFormObject *Find(const QByteArray &name) const;
    // The name of the component's parent (the form's name for top-level components); empty when
    // the name is unknown.
    QByteArray ParentOf(const QByteArray &name) const;
    // Every component below the form, depth first, in creation order.
    QByteArrayList ComponentNames() const;
    bool IsVisual(const QByteArray &className) const;
    // A control the form shows; the font dialog of the wrapper layer, a control by class, shows
    // as a tile like the non-visual components.
    static bool IsVisual(const TFormClassRegistry &registry, const QByteArray &className);
    bool IsContainer(const QByteArray &className) const;
    // The component's bounds in its parent as stored (the form's: its client size).
    QRect Bounds(const QByteArray &name) const;
    static QRect StoredBounds(const TFormObject &object);
    // A name for a new component of the class: the class name without its first letter and the
    // first number not yet used ("CEdit" gives "Edit1").
    QByteArray UniqueName(const QByteArray &className) const;
    // Whether a component may be called so: the member-name grammar (no '%', no '_'), unused.
    bool IsValidComponentName(const QByteArray &name) const;

    // ---- Edits (false when nothing changed)
    // A new component of the class at pos inside parent (the form when empty or not a
    // container); its name, or empty when refused.
    QByteArray Insert(const QByteArray &className, const QByteArray &parent, QPoint pos);
    bool Delete(const QByteArrayList &names);
    // Replaces the child objects of a component (a chart's series).
    bool SetChildren(const QByteArray &name, const QString &text, const QList<TFormObject> &children);
    bool SetBounds(const QHash<QByteArray, QRect> &bounds, const QString &text);
    bool MoveBy(const QByteArrayList &names, int dx, int dy);
    bool SizeBy(const QByteArrayList &names, int dw, int dh);
    bool Rename(const QByteArray &oldName, const QByteArray &newName);
    // Sets a property of the components by its stored rule; a null value takes it out.
    bool SetProperties(const QByteArrayList &names, const QByteArray &property, const TFormValue &value);
    // The components as form text, one object block after another.
    QByteArray CopyText(const QByteArrayList &names) const;
    // Adds the components of a copied text to parent, renaming those whose names are taken and
    // moving them by offset; the names given.
    QByteArrayList Paste(const QByteArray &text, const QByteArray &parent, QPoint offset = {8, 8});

    // ---- Layout commands
    enum class THorzAlign { None, Lefts, Centers, Rights, SpaceEqually, CenterInWindow };
    enum class TVertAlign { None, Tops, Centers, Bottoms, SpaceEqually, CenterInWindow };
    bool Align(const QByteArrayList &names, THorzAlign horz, TVertAlign vert);
    enum class TSizeMode { None, Shrink, Grow, Value };
    bool Size(const QByteArrayList &names, TSizeMode widthMode, int width, TSizeMode heightMode, int height);
    // Every position and size on the form times percent / 100.
    bool Scale(int percent);
    // The non-visual components in their creation order; SetCreationOrder places them so.
    QByteArrayList NonVisualNames() const;
    bool SetCreationOrder(const QByteArrayList &names);
    // The controls of a container that take part in tab order, by TabOrder; SetTabOrder numbers
    // them 0, 1, ... in the order given.
    QByteArrayList TabOrderNames(const QByteArray &container) const;
    bool SetTabOrder(const QByteArray &container, const QByteArrayList &names);

    static int Snap(int value, int grid)
    {
        return grid > 1 ? (value + (value >= 0 ? grid / 2 : -grid / 2)) / grid * grid : value;
    }

    struct TNameChange
    {
        QByteArray ClassName, OldName, NewName;
    };
    // The components that came, went or were renamed between two forms; rename names the one
    // renamed component, when an edit renamed one.
    static QList<TNameChange> NameChanges(const TFormObject &from, const TFormObject &to,
                                          const TNameChange *rename = nullptr);

signals:
    // The form changed (an edit, an undo or a load).
    void Changed();
    void NamesChanged(const QList<TDesignDocument::TNameChange> &changes);

private:
    friend class TDesignChangeCommand;
    // Runs the edit on a copy and records it when it changed something.
    bool Change(const QString &text, const std::function<void(TFormObject &)> &edit,
                const TNameChange *rename = nullptr);
    bool Step(bool back);
    // Puts the form in place, telling NameChanging first (a refusal takes back what the code side
    // was told and leaves the form) and NamesChanged after.
    void Replace(const TFormObject &form, const TNameChange *rename = nullptr);
    TFormObject *FindMutable(TFormObject &root, const QByteArray &name) const;
    static TFormObject NewForm();

    const TFormClassRegistry &FRegistry;
    TFormObject FForm;
    QUndoStack *FUndo = nullptr;
    bool FReadOnly = false;
    bool FKeepsHistory = true;
    // Inside Together: the edits are recorded with it.
    bool FTogether = false;
    bool FFirstChangeAllowed = false;
    // Step has put the form in place; the command it moves over only takes note.
    bool FStepInPlace = false;
};
