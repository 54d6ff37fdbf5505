/*
 * Keeps the whole design in one form object and edits it in place. An edit first passes the
 * read-only check, then changes the form, adds one to the change count and emits its signals, so
 * listeners already see the new state. Where components come, go or change name, the code link is
 * told before the form is touched. The selection is a list of names, not pointers, and has to be
 * kept in step with renames and deletions.
 */
#pragma once

// A design host over a form held as data, for the suites of the inspector, the component list,
// the palette and the code designer bridge: the surface's contract (undoable steps aside)
// without widgets. Every change is counted; a read-only host refuses them as a locked design
// does.

#include "formdesign/designerhost.h"

#include "connection/servernames.h"
#include <QHash>
#include "listcodec/tolvanerror.h"
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"

namespace testsupport {

// Two edits (the first with a bold font), a combo box and a popup menu.
inline const QByteArray SmallDesign = "object DesignForm: TDesignForm\r\n"
                                      "  Left = 0\r\n"
                                      "  object Edit1: CEdit\r\n"
                                      "    Left = 8\r\n"
                                      "    Top = 8\r\n"
                                      "    Font.Style = [fsBold]\r\n"
                                      "  end\r\n"
                                      "  object Edit2: CEdit\r\n"
                                      "    Left = 8\r\n"
                                      "    Top = 40\r\n"
                                      "  end\r\n"
                                      "  object ComboBox1: CComboBox\r\n"
                                      "    Left = 8\r\n"
                                      "    Top = 80\r\n"
                                      "  end\r\n"
                                      "  object PopupMenu1: CPopupMenu\r\n"
                                      "  end\r\n"
                                      "end\r\n";

class DesignTestHost : public TDesignerHost
{
public:
    explicit DesignTestHost(const QByteArray &formText = "object DesignForm: TDesignForm\r\n  Left = 0\r\nend\r\n")
        : FForm(TFormText::Read(formText))
    {
    }

    const TFormObject &Form() const override { return FForm; }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool readOnly)
    {
        FReadOnly = readOnly;
        emit ReadOnlyChanged(readOnly);
    }
    QByteArrayList Selection() const override { return FSelection; }
    void Select(const QByteArrayList &Names) override
    {
        FSelection.clear();
        // Names that are not found are dropped silently, so the selection can end up shorter than
        // the list asked for. The signal follows even when nothing changed.
        for (const QByteArray &n : Names)
            if (Component(n))
                FSelection << n;
        emit SelectionChanged();
    }

    void SetProperty(const QByteArrayList &Components, const QByteArray &Path, const TFormValue &Value) override
    {
        // The refusal is an exception thrown before anything is touched: form, change count and
        // signals stay as they were. The other editing methods start the same way.
        Refuse();
        for (const QByteArray &name : Components) {
            TFormObject *object = Find(FForm, name);
            if (!object)
                continue;
            // A null value means removal: the property whose name equals the whole path is taken
            // out of the object. Other values go through the class registry, which gets the path
            // as it stands.
            if (Value.Type == TFormValueType::fvNull)
                object->Properties.removeIf([&](const TFormProperty &p) { return p.Name == Path; });
            else
                TFormClassRegistry::Instance().SetValue(*object, Path, Value);
        }
        // One call counts as one change however many components it names, including names that
        // were skipped as unknown.
        ++Changes;
        emit DesignChanged();
    }

    QByteArray InsertComponent(const QByteArray &ClassName, const QByteArray &ParentName, const QPoint &Position) override
    {
        Refuse();
        TFormObject *parent = Find(FForm, ParentName);
        if (!parent)
            throw ETolvanUserError(QStringLiteral("No container"));
        QByteArray name;
        // The name is the class name without its first letter plus the first free number. For a
        // CEdit in SmallDesign, Edit1 and Edit2 are taken, so the loop ends with Edit3. The test
        // for an empty name forces the first round.
        for (int n = 1; name.isEmpty() || Component(name); ++n)
            name = ClassName.mid(1) + QByteArray::number(n);
        // An empty old name stands for an addition; DeleteComponents passes an empty new name for
        // a removal. The call comes before the insertion, so an exception thrown from it leaves
        // the form unchanged.
        if (CodeLink)
            CodeLink->ControlNameChanging(ClassName, {}, name);
        TFormObject object = TFormClassRegistry::Instance().Create(ClassName, name);
        object.SetProperty("Left", TFormValue::Integer(Position.x()));
        object.SetProperty("Top", TFormValue::Integer(Position.y()));
        // The list takes a copy, so the position has to be set on the object before this.
        parent->Children.append(object);
        if (Palette)
            Palette->ComponentInserted();
        ++Changes;
        emit ComponentAdded(name, ClassName);
        emit DesignChanged();
        return name;
    }

    void RenameComponent(const QByteArray &OldName, const QByteArray &NewName) override
    {
        Refuse();
        TFormObject *object = Find(FForm, OldName);
        // An unknown component or an unchanged name is no change: it is not counted and no signal
        // goes out.
        if (!object || OldName == NewName)
            return;
        CheckMemberName("component", NewName);
        // Names must be unique because every lookup here goes by name and stops at the first
        // match. The check comes before the code link hears of the rename.
        if (Component(NewName))
            throw ETolvanUserError(QStringLiteral("A component named %1 already exists").arg(QString::fromLatin1(NewName)));
        if (CodeLink)
            CodeLink->ControlNameChanging(object->ClassName, OldName, NewName);
        object->Name = NewName;
        // The selection follows the rename, or it would hold a name that no longer exists. No
        // SelectionChanged is emitted for this.
        for (QByteArray &selected : FSelection)
            if (selected == OldName)
                selected = NewName;
        ++Changes;
        emit ComponentRenamed(OldName, NewName, object->ClassName);
        emit DesignChanged();
    }

    void DeleteComponents(const QByteArrayList &Names) override
    {
        Refuse();
        for (const QByteArray &name : Names) {
            const TFormObject *object = Component(name);
            // The form itself cannot be deleted, and unknown names are passed over.
            if (!object || object == &FForm)
                continue;
            // Copied because Remove destroys the object that the pointer refers to, while the
            // class name is still needed for the signal.
            const QByteArray cls = object->ClassName;
            if (CodeLink)
                CodeLink->ControlNameChanging(cls, name, {});
            Remove(FForm, name);
            FSelection.removeAll(name);
            emit ComponentRemoved(name, cls);
        }
        ++Changes;
        emit DesignChanged();
        emit SelectionChanged();
    }

    void SetChildren(const QByteArray &Component, const QString &, const QList<TFormObject> &Children) override
    {
        Refuse();
        TFormObject *object = Find(FForm, Component);
        if (!object)
            return;
        // Maps the name of each direct child to its class; components nested deeper are not
        // compared.
        const auto names = [](const QList<TFormObject> &list) {
            QHash<QByteArray, QByteArray> out;
            for (const TFormObject &o : list)
                out.insert(o.Name, o.ClassName);
            return out;
        };
        const QHash<QByteArray, QByteArray> before = names(object->Children), after = names(Children);
        // Only the differences are reported, removals first. Going from children A and B to B and
        // C reports A as removed and C as added, and says nothing of B. A renamed child therefore
        // counts as a removal and an addition.
        if (CodeLink) {
            for (auto it = before.begin(); it != before.end(); ++it)
                if (!after.contains(it.key()))
                    CodeLink->ControlNameChanging(it.value(), it.key(), {});
            for (auto it = after.begin(); it != after.end(); ++it)
                if (!before.contains(it.key()))
                    CodeLink->ControlNameChanging(it.value(), {}, it.key());
        }
        // The list is replaced as a whole. Listeners get DesignChanged alone, without a signal for
        // each component added or removed.
        object->Children = Children;
        ++Changes;
        emit DesignChanged();
    }

    int Changes = 0;

private:
    void Refuse() const
    {
        if (FReadOnly)
            throw ETolvanUserError(QStringLiteral("Can not edit class \"Demo.PersonForm\" - it is being edited by another user."));
    }
    // Searches depth first, starting with the object itself, so the form's own name is found too.
    // The pointer leads into the child lists and must not be kept across a change to them.
    static TFormObject *Find(TFormObject &o, const QByteArray &name)
    {
        if (o.Name == name)
            return &o;
        for (TFormObject &child : o.Children)
            if (TFormObject *found = Find(child, name))
                return found;
        return nullptr;
    }
    // Looks only among children, so the object passed in is never removed itself. A removed
    // component takes its own children with it.
    static bool Remove(TFormObject &o, const QByteArray &name)
    {
        for (qsizetype i = 0; i < o.Children.size(); ++i) {
            if (o.Children[i].Name == name) {
                // Returning at once matters: the removal shifts the later children, and the index
                // would no longer fit.
                o.Children.removeAt(i);
                return true;
            }
            if (Remove(o.Children[i], name))
                return true;
        }
        return false;
    }

    TFormObject FForm;
    QByteArrayList FSelection;
    bool FReadOnly = false;
};

} // namespace testsupport
