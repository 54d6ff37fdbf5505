#pragma once

#include "formdesign/designerhost.h"
#include "formdesign/propertyeditors.h"
#include "platform/forms/formclassregistry.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

// The object inspector's rows over the design host's selection: the published properties common
// to the selected components, in name order, with nested class properties (Font.Color,
// Query.QueryClass) and one check row per member of a set below their property. "Properties"
// shows every kind but events, "Events" the events only. Values are read from the form data at
// every paint; a typed value is checked (ParseInspectorValue) and goes to the host as one
// undoable change of every selected component.
class TPropertyModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum TRole {
        PathRole = Qt::UserRole + 1, // QByteArray: "Font.Color"
        EditorRole,                  // TEditor
        ChoicesRole,                 // QStringList for choice editors
        TypeNameRole,                // QByteArray
        KindRole                     // int (TFormTypeKind)
    };
    enum TEditor {
        edNone,       // nested class header, read-only value
        edText,       // a line edit
        edChoice,     // a drop-down of fixed choices (enumerations, component references)
        edEvent,      // an editable drop-down of handler names; double-click makes a handler
        edSetMember,  // a check box
        edCollection, // the collection editor
        edStrings,    // the string list editor
        edSuggest,    // an editable drop-down of suggested values (RowKindOf)
        edDialog      // a dialog the view opens through the row's "..." button; never typed
    };
    // How a row of a component is edited beyond its type, for the designed forms' own classes:
    // shown but not typed, typed with suggestions, or edited in a dialog (Text is shown in place
    // of the stored value when not empty).
    struct TRowKind
    {
        enum TKind { Plain, ShownOnly, Suggestions, Dialog };
        TKind Kind = Plain;
        QStringList Choices;
        QString Text;
    };

    explicit TPropertyModel(TDesignerHost &host, const TFormClassRegistry &registry = TFormClassRegistry::Instance(),
                            QObject *parent = nullptr);
    ~TPropertyModel() override;

    // Events only (the "Events" tab) or every other kind (the "Properties" tab).
    void SetEventsShown(bool events);
    bool EventsShown() const { return FEvents; }
    // Rebuilds the rows for the host's selection (done on every selection change).
    void Rebuild();

    // The handler names offered for an event type (the code designer's GetMethods).
    std::function<QByteArrayList(const QByteArray &eventType)> HandlersFor;
    // Makes the handler when it does not exist (the code designer's CreateMethod).
    std::function<void(const QByteArray &name, const QByteArray &eventType)> CreateHandler;
    // The row kind of a property path of a component of the form; every row is Plain when unset.
    std::function<TRowKind(const TFormObject &form, const TFormObject &component, const QByteArray &path)> RowKindOf;
    // The serial ports a port component's Port offers; none when unset.
    const TComPortList *Ports = nullptr;
    // A refused value; when unset the error passes to the caller.
    std::function<void(const QString &message)> OnError;

    // The row of a property path, invalid when not shown.
    QModelIndex IndexOfPath(const QByteArray &Path, int column = 0) const;
    // The class of the component the rows describe (the first selected), its name.
    QByteArray CurrentClassName() const;
    QByteArray CurrentComponent() const;
    // The name of the top-level property of a row ("Font" for "Font.Color").
    QByteArray PropertyNameOf(const QModelIndex &index) const;
    // The value of a path for the selection: the common text, empty when they differ.
    QString ValueText(const QByteArray &Path) const;
    // A handler name for an event row: "<Component><Event less On>" (Button1Click).
    QString DefaultHandlerName(const QModelIndex &index) const;
    // Sets a path's value as a typed text (the editors' way); false when refused.
    bool SetText(const QByteArray &Path, const QString &Text);
    // Sets a path's value as it is (collection and string list editors).
    bool SetValue(const QByteArray &Path, const TFormValue &Value);
    // The stored value of a path on the first selected component (null when not stored).
    TFormValue StoredValue(const QByteArray &Path) const;
    const TFormPropertyInfo *InfoOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TRow;
    void AddRows(TRow *parent, const QList<TFormPropertyInfo> &props, const QByteArray &prefix, int depth);
    TRow *RowOf(const QModelIndex &index) const;
    TEditor EditorOf(const TRow &row) const;
    TRowKind KindOf(const TFormObject *component, const TRow &row) const;
    QStringList ChoicesOf(const TRow &row) const;
    QString DefaultText(const TRow &row) const;
    TStudioPropertyEditors::TKind StudioEditorOf(const TRow &row) const;
    bool Apply(const std::function<void()> &change);
    void DesignChanged();

    TDesignerHost &FHost;
    const TFormClassRegistry &FRegistry;
    bool FEvents = false;
    std::vector<std::unique_ptr<TRow>> FRoots;
    QByteArrayList FSelection;
};
