/*
 * Presents the published properties of the selected components as a two-column tree, and writes
 * edits back through the designer host. Rebuild intersects the properties of the selection and
 * AddRows turns them into rows, with set members and nested classes as child rows. Rows hold no
 * values: ValueText reads them from the components on each request, so a plain design change needs
 * only dataChanged signals. EditorOf decides how a row is edited, and flags, ChoicesOf and SetText
 * follow that decision. SetText, SetValue and setData run their changes through Apply, which turns
 * refusals and user errors into false.
 */
#include "formdesign/propertymodel.h"

#include "formdesign/objectinspectorrules.h"
#include "formdesign/propertyvalues.h"
#include "formdesign/serieslist.h"

#include "listcodec/tolvanerror.h"

#include <algorithm>

// One line of the tree. Model indexes carry the address of a row, which stays the same while the
// vectors grow because each row is held by its own unique_ptr. Path is dotted for nested
// properties, as in "Font.Size", and Index is the row's position among its siblings.
struct TPropertyModel::TRow
{
    QByteArray Path;
    QByteArray Member; // set member rows
    TFormPropertyInfo Info;
    TRow *Parent = nullptr;
    int Index = 0;
    std::vector<std::unique_ptr<TRow>> Children;
};

namespace {

// A class property shown with its own properties below it: a persistent that is neither a
// component (a reference), a collection nor a string list.
enum class TClassUse { Nested, Reference, Collection, Strings };

// Collections and string lists are recognised first, so they keep their own editors. A class the
// registry does not know counts as a reference, since there are no published properties to show
// below it.
TClassUse ClassUse(const TFormClassRegistry &registry, const QByteArray &type)
{
    if (registry.InheritsFrom(type, "TCollection"))
        return TClassUse::Collection;
    if (registry.InheritsFrom(type, "TStrings"))
        return TClassUse::Strings;
    if (registry.InheritsFrom(type, "TComponent") || !registry.Find(type))
        return TClassUse::Reference;
    return TClassUse::Nested;
}

// Stops the recursion when a class publishes a property of its own type. Rows of depth 0 to 3 may
// open, so the tree has at most five levels.
constexpr int MaxNesting = 4;

// Properties shown but not edited here: a button grid's ColCount follows its Columns only.
bool ShownOnly(const TFormClassRegistry &registry, const QByteArray &className, const QByteArray &path)
{
    static const struct
    {
        const char *ancestor, *path;
    } rules[] = {{"TButtonGrid", "ColCount"}};
    // A rule whose ancestor is not registered is passed over before the inheritance test.
    for (const auto &r : rules)
        if (path == r.path && registry.Find(r.ancestor) && registry.InheritsFrom(className, r.ancestor))
            return true;
    return false;
}

} // namespace

TPropertyModel::TPropertyModel(TDesignerHost &host, const TFormClassRegistry &registry, QObject *parent)
    : QAbstractItemModel(parent), FHost(host), FRegistry(registry)
{
    // A new selection needs new rows, while the other two signals go to DesignChanged, which keeps
    // the rows if the selection still stands.
    connect(&host, &TDesignerHost::SelectionChanged, this, &TPropertyModel::Rebuild);
    connect(&host, &TDesignerHost::DesignChanged, this, &TPropertyModel::DesignChanged);
    connect(&host, &TDesignerHost::ReadOnlyChanged, this, &TPropertyModel::DesignChanged);
    Rebuild();
}

TPropertyModel::~TPropertyModel() = default;

void TPropertyModel::SetEventsShown(bool events)
{
    // Leaving early spares the views a model reset, which would cost them their current index and
    // expanded rows.
    if (FEvents == events)
        return;
    FEvents = events;
    Rebuild();
}

QByteArray TPropertyModel::CurrentComponent() const { return FSelection.value(0); }

QByteArray TPropertyModel::CurrentClassName() const
{
    const TFormObject *object = FHost.Component(CurrentComponent());
    return object ? object->ClassName : QByteArray();
}

void TPropertyModel::Rebuild()
{
    // The reset must begin before the rows are freed, because views still hold indexes that point
    // to them.
    beginResetModel();
    FRoots.clear();
    FSelection.clear();
    // Components of unregistered classes are left out, so the lookups of published properties
    // below work only on known classes.
    for (const QByteArray &name : FHost.Selection())
        if (const TFormObject *object = FHost.Component(name); object && FRegistry.Find(object->ClassName))
            FSelection << name;
    if (!FSelection.isEmpty()) {
        // The properties every selected class publishes; a selection of several has no Name.
        QList<TFormPropertyInfo> common = FRegistry.Published(FHost.Component(FSelection.first())->ClassName);
        // Starts from the first component's properties and strikes out what another one lacks.
        // Name and type must both agree, so a property that two classes declare with different
        // types disappears. With a single component the loop does not run and Name stays.
        for (qsizetype i = 1; i < FSelection.size(); ++i) {
            const QList<TFormPropertyInfo> other = FRegistry.Published(FHost.Component(FSelection[i])->ClassName);
            common.erase(std::remove_if(common.begin(), common.end(),
                                        [&](const TFormPropertyInfo &p) {
                                            return p.Name == "Name"
                                                || std::none_of(other.begin(), other.end(),
                                                                [&](const TFormPropertyInfo &o) {
                                                                    return o.Name == p.Name && o.TypeName == p.TypeName;
                                                                });
                                        }),
                         common.end());
        }
        AddRows(nullptr, common, {}, 0);
    }
    endResetModel();
}

// Filters, sorts and appends the rows of one level, then calls itself for nested classes. The
// prefix is empty at the top and ends in a dot below it, such as "Font.".
void TPropertyModel::AddRows(TRow *parent, const QList<TFormPropertyInfo> &props, const QByteArray &prefix, int depth)
{
    QList<TFormPropertyInfo> sorted;
    for (const TFormPropertyInfo &p : props) {
        const bool event = p.Kind == TFormTypeKind::tkMethod;
        // A property with a studio editor is edited as a whole and so is not treated as nested.
        const bool studio = TStudioPropertyEditors::KindOf(FRegistry, CurrentClassName(), prefix + p.Name)
            != TStudioPropertyEditors::skNone;
        const bool nested =
            !studio && p.Kind == TFormTypeKind::tkClass && ClassUse(FRegistry, p.TypeName) == TClassUse::Nested;
        // The events tab keeps nested classes as well as methods, since events may lie deeper; the
        // other tab keeps whatever is not a method.
        if (FEvents ? !(event || nested) : event)
            continue;
        // Of several entries with the same name the first one is kept, because a path has to
        // identify a single property row.
        if (std::any_of(sorted.begin(), sorted.end(), [&](const TFormPropertyInfo &s) { return s.Name == p.Name; }))
            continue;
        sorted << p;
    }
    std::sort(sorted.begin(), sorted.end(), [](const TFormPropertyInfo &a, const TFormPropertyInfo &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    auto &siblings = parent ? parent->Children : FRoots;
    for (const TFormPropertyInfo &p : sorted) {
        auto row = std::make_unique<TRow>();
        row->Path = prefix + p.Name;
        row->Info = p;
        row->Parent = parent;
        // Taken before the row is appended, so it equals the final position. If an empty nested
        // row is removed below, the next one gets the same number again.
        row->Index = int(siblings.size());
        // The row moves into the vector on the next line, but its address does not change, so this
        // pointer remains usable.
        TRow *raw = row.get();
        siblings.push_back(std::move(row));
        if (p.Kind == TFormTypeKind::tkSet && !FEvents) {
            // Member rows share the path and type of their set and differ only in Member, which is
            // why the code tests Member to tell the two apart.
            for (const QString &m : SetMembers(p, FRegistry)) {
                auto member = std::make_unique<TRow>();
                member->Path = raw->Path;
                member->Member = m.toLatin1();
                member->Info = p;
                member->Parent = raw;
                member->Index = int(raw->Children.size());
                raw->Children.push_back(std::move(member));
            }
        } else if (p.Kind == TFormTypeKind::tkClass && depth < MaxNesting && EditorOf(*raw) == edNone
                   && ClassUse(FRegistry, p.TypeName) == TClassUse::Nested) {
            // Fills only the children of the new row, so the sibling list held here is not touched
            // by the recursion.
            AddRows(raw, FRegistry.Published(p.TypeName), raw->Path + '.', depth + 1);
            // A nested class with nothing of the tab's kind is not shown.
            if (raw->Children.empty()) {
                siblings.pop_back();
                continue;
            }
        }
    }
}

TPropertyModel::TRow *TPropertyModel::RowOf(const QModelIndex &index) const
{
    // The cast holds only for indexes this model has created since its last reset; older ones
    // point to freed rows.
    return index.isValid() ? static_cast<TRow *>(index.internalPointer()) : nullptr;
}

const TFormPropertyInfo *TPropertyModel::InfoOf(const QModelIndex &index) const
{
    const TRow *row = RowOf(index);
    // The pointer leads into the row itself and must not be kept past a Rebuild.
    return row ? &row->Info : nullptr;
}

QModelIndex TPropertyModel::index(int row, int column, const QModelIndex &parent) const
{
    const TRow *p = RowOf(parent);
    const auto &siblings = p ? p->Children : FRoots;
    if (row < 0 || row >= int(siblings.size()) || column < 0 || column > 1)
        return {};
    // Both columns of a line carry the same row pointer, so callers tell name from value by the
    // column.
    return createIndex(row, column, siblings[size_t(row)].get());
}

QModelIndex TPropertyModel::parent(const QModelIndex &child) const
{
    const TRow *row = RowOf(child);
    if (!row || !row->Parent)
        return {};
    // Parents are reported in column 0, matching rowCount, which gives children to that column
    // only.
    return createIndex(row->Parent->Index, 0, row->Parent);
}

int TPropertyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const TRow *p = RowOf(parent);
    return int(p ? p->Children.size() : FRoots.size());
}

int TPropertyModel::columnCount(const QModelIndex &) const { return 2; }

QVariant TPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Property") : QStringLiteral("Value");
}

QModelIndex TPropertyModel::IndexOfPath(const QByteArray &Path, int column) const
{
    std::function<QModelIndex(const QModelIndex &)> find = [&](const QModelIndex &parent) -> QModelIndex {
        for (int r = 0; r < rowCount(parent); ++r) {
            const QModelIndex i = index(r, 0, parent);
            const TRow *row = RowOf(i);
            // Member rows carry the path of their set, so without the Member test a search could
            // end on one of them.
            if (row->Member.isEmpty() && row->Path == Path)
                return column == 0 ? i : i.siblingAtColumn(column);
            // The added dot keeps the descent to true ancestors: "Font.Size" enters "Font" but not
            // "Fo".
            if (Path.startsWith(row->Path + '.'))
                if (QModelIndex found = find(i); found.isValid())
                    return found;
        }
        return {};
    };
    return find({});
}

QByteArray TPropertyModel::PropertyNameOf(const QModelIndex &index) const
{
    const TRow *row = RowOf(index);
    if (!row)
        return {};
    // Gives the top-level property, so "Font.Size" yields "Font".
    const qsizetype dot = row->Path.indexOf('.');
    return dot < 0 ? row->Path : row->Path.left(dot);
}

TFormValue TPropertyModel::StoredValue(const QByteArray &Path) const
{
    const TFormObject *object = FHost.Component(CurrentComponent());
    // Reads the first selected component only. A property that is not stored gives a
    // default-constructed value, not the property's default.
    const TFormProperty *p = object ? object->Property(Path) : nullptr;
    return p ? p->Value : TFormValue();
}

// Gives the text the whole selection has in common, or an empty string when the components differ.
// For each component the sources are tried in order: the special properties, the text from the
// RowKindOf hook, the stored value, the form's client size and finally the default of the
// property.
QString TPropertyModel::ValueText(const QByteArray &Path) const
{
    QString common;
    for (qsizetype i = 0; i < FSelection.size(); ++i) {
        const TFormObject *object = FHost.Component(FSelection[i]);
        if (!object)
            continue;
        QString text;
        // Asked with each component's own class, since a selection may mix classes. The port
        // editor has no branch below because its value is an ordinary stored one.
        const TStudioPropertyEditors::TKind studio = TStudioPropertyEditors::KindOf(FRegistry, object->ClassName, Path);
        if (Path == "Name")
            text = QString::fromLatin1(object->Name);
        else if (studio == TStudioPropertyEditors::skSeriesList)
            text = QString::fromLatin1(TSeriesList::DisplayText);
        else if (studio == TStudioPropertyEditors::skActivePage)
            text = TStudioPropertyEditors::ActivePage(FRegistry, object);
        else if (const TRowKind kind = RowKindOf ? RowKindOf(FHost.Form(), *object, Path) : TRowKind();
                 kind.Kind != TRowKind::Plain && !kind.Text.isEmpty())
            text = kind.Text;
        else if (const TFormProperty *p = object->Property(Path))
            text = InspectorText(p->Value);
        else if (object == &FHost.Form() && (Path == "Width" || Path == "Height"))
            text = QString::number(Path == "Width" ? DesignClientSize(*object).width()
                                                   : DesignClientSize(*object).height());
        else if (const QModelIndex at = IndexOfPath(Path); at.isValid())
            text = DefaultText(*RowOf(at));
        // The first component sets the text and the others are compared with it: "75" and "75"
        // give "75", while "75" and "80" give an empty text.
        if (i == 0)
            common = text;
        else if (text != common)
            return {};
    }
    return common;
}

QString TPropertyModel::DefaultText(const TRow &row) const
{
    if (row.Info.HasDefault) {
        if (row.Info.Kind == TFormTypeKind::tkSet) {
            try {
                // Parsing and printing the default gives it the same form as a stored set, so that
                // equal sets compare equal as text. A default that does not parse is returned as
                // declared.
                return InspectorText(ParseInspectorValue(row.Info, QString::fromLatin1(row.Info.Default), FRegistry));
            } catch (const ETolvanUserError &) {}
        }
        return QString::fromLatin1(row.Info.Default);
    }
    // Without a declared default the text is the type's natural start value: 0, the first choice
    // of an enumeration or an empty set.
    switch (row.Info.Kind) {
    case TFormTypeKind::tkInteger:
    case TFormTypeKind::tkInt64:
    case TFormTypeKind::tkFloat:
        return QStringLiteral("0");
    case TFormTypeKind::tkEnumeration:
        return EnumChoices(row.Info, FRegistry).value(0);
    case TFormTypeKind::tkSet:
        return QStringLiteral("[]");
    case TFormTypeKind::tkClass:
        switch (ClassUse(FRegistry, row.Info.TypeName)) {
        case TClassUse::Reference:
            return {};
        default:
            // Shows the type in place of a value, for example "(TFont)".
            return QLatin1Char('(') + QString::fromLatin1(row.Info.TypeName) + QLatin1Char(')');
        }
    default:
        return {};
    }
}

TPropertyModel::TRowKind TPropertyModel::KindOf(const TFormObject *component, const TRow &row) const
{
    // Set members are not offered to the hook, since their path is that of the set and they would
    // receive its answer.
    if (!RowKindOf || !component || !row.Member.isEmpty())
        return {};
    return RowKindOf(FHost.Form(), *component, row.Path);
}

TStudioPropertyEditors::TKind TPropertyModel::StudioEditorOf(const TRow &row) const
{
    // Uses the class of the first selected component, unlike ValueText, which asks for each one.
    return row.Member.isEmpty() ? TStudioPropertyEditors::KindOf(FRegistry, CurrentClassName(), row.Path)
                                : TStudioPropertyEditors::skNone;
}

// Decides from the most specific source to the most general: set member, studio editor, the
// RowKindOf hook, then the property's type. AddRows opens a nested class only when the answer is
// edNone, so a class given a dialog or suggestions stays a single line.
TPropertyModel::TEditor TPropertyModel::EditorOf(const TRow &row) const
{
    if (!row.Member.isEmpty())
        return edSetMember;
    switch (StudioEditorOf(row)) {
    case TStudioPropertyEditors::skSeriesList:
        return edDialog;
    case TStudioPropertyEditors::skComPort:
    case TStudioPropertyEditors::skActivePage:
        return edChoice;
    case TStudioPropertyEditors::skNone:
        break;
    }
    switch (KindOf(FHost.Component(CurrentComponent()), row).Kind) {
    case TRowKind::Suggestions:
        return edSuggest;
    case TRowKind::Dialog:
        return edDialog;
    default:
        break;
    }
    switch (row.Info.Kind) {
    case TFormTypeKind::tkMethod:
        return edEvent;
    case TFormTypeKind::tkEnumeration:
        return edChoice;
    case TFormTypeKind::tkClass:
        switch (ClassUse(FRegistry, row.Info.TypeName)) {
        case TClassUse::Reference:
            return edChoice;
        case TClassUse::Collection:
            return edCollection;
        case TClassUse::Strings:
            return edStrings;
        case TClassUse::Nested:
            return edNone;
        }
        return edNone;
    default:
        return edText;
    }
}

// The list depends on the editor, and edChoice covers several sources. The studio's cases are
// tested first, because the property's type alone would lead to another list.
QStringList TPropertyModel::ChoicesOf(const TRow &row) const
{
    switch (EditorOf(row)) {
    case edChoice:
        if (StudioEditorOf(row) == TStudioPropertyEditors::skComPort) {
            // Without a port list the drop-down is empty.
            QStringList ports = Ports ? Ports->PortNames() : QStringList();
            ports.sort();
            return ports;
        } else if (StudioEditorOf(row) == TStudioPropertyEditors::skActivePage) {
            const TFormObject *notebook = FHost.Component(CurrentComponent());
            return notebook ? TStudioPropertyEditors::NotebookPages(*notebook) : QStringList();
        } else if (row.Info.Kind == TFormTypeKind::tkEnumeration)
            return EnumChoices(row.Info, FRegistry);
        else {
            // The form's components of the property's class, and none.
            QStringList names{QString()};
            // Visits the components at every depth below the form. Only children are tested, so
            // the form itself is not offered.
            std::function<void(const TFormObject &)> walk = [&](const TFormObject &o) {
                for (const TFormObject &child : o.Children) {
                    if (!child.Name.isEmpty() && FRegistry.InheritsFrom(child.ClassName, row.Info.TypeName))
                        names << QString::fromLatin1(child.Name);
                    walk(child);
                }
            };
            walk(FHost.Form());
            return names;
        }
    case edSuggest:
        return KindOf(FHost.Component(CurrentComponent()), row).Choices;
    case edEvent: {
        QStringList names;
        // The hook receives the event's type, so it can restrict the list to handlers that fit.
        if (HandlersFor)
            for (const QByteArray &n : HandlersFor(row.Info.TypeName))
                names << QString::fromLatin1(n);
        return names;
    }
    default:
        return {};
    }
}

QString TPropertyModel::DefaultHandlerName(const QModelIndex &index) const
{
    const TRow *row = RowOf(index);
    if (!row || row->Info.Kind != TFormTypeKind::tkMethod)
        return {};
    QByteArray component = CurrentComponent();
    // The form contributes the fixed word "Form" in place of its own name, so renaming it does not
    // alter the suggestion.
    if (const TFormObject *o = FHost.Component(component); o && o == &FHost.Form())
        component = "Form";
    QByteArray event = row->Info.Name;
    // Drops the leading "On": "Button1" with "OnClick" gives "Button1Click", and the form gives
    // "FormClick".
    if (event.startsWith("On"))
        event = event.mid(2);
    return QString::fromLatin1(component + event);
}

QVariant TPropertyModel::data(const QModelIndex &index, int role) const
{
    const TRow *row = RowOf(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return QString::fromLatin1(row->Member.isEmpty() ? row->Info.Name : row->Member);
        // A member's state is shown by its check box alone, so its value cell has no text.
        if (!row->Member.isEmpty())
            return {};
        return ValueText(row->Path);
    case Qt::CheckStateRole: {
        if (row->Member.isEmpty() || index.column() != 1)
            return {};
        const QString value = ValueText(row->Path);
        // Cuts off the brackets before splitting: "[akLeft,akTop]" has 14 characters, and the 12
        // from position 1 are "akLeft,akTop". An empty text, as from components whose sets differ,
        // gives no members, and each box shows unchecked.
        const QStringList members = value.mid(1, value.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return members.contains(QString::fromLatin1(row->Member)) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::AccessibleTextRole:
        // Joins name and value into one phrase for screen readers, such as "akLeft: on" for a
        // member.
        return QString::fromLatin1(row->Member.isEmpty() ? row->Info.Name : row->Member) + QLatin1String(": ")
            + (row->Member.isEmpty()                         ? ValueText(row->Path)
                   : data(index, Qt::CheckStateRole).toInt() ? QStringLiteral("on")
                                                             : QStringLiteral("off"));
    case PathRole:
        return row->Path;
    case EditorRole:
        return int(EditorOf(*row));
    case ChoicesRole:
        return ChoicesOf(*row);
    case TypeNameRole:
        return row->Info.TypeName;
    case KindRole:
        return int(row->Info.Kind);
    default:
        return {};
    }
}

Qt::ItemFlags TPropertyModel::flags(const QModelIndex &index) const
{
    const TRow *row = RowOf(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TEditor editor = EditorOf(*row);
    // The series list is read-only as a value; its dialog is how it changes.
    if (index.column() != 1 || FHost.ReadOnly() || (row->Info.ReadOnly && editor != edDialog))
        return f;
    // One component that only shows the property is enough to lock it, since an edit is written to
    // the whole selection.
    for (const QByteArray &name : FSelection)
        if (const TFormObject *o = FHost.Component(name);
            o && (ShownOnly(FRegistry, o->ClassName, row->Path) || KindOf(o, *row).Kind == TRowKind::ShownOnly))
            return f;
    // The name of the form itself is shown but cannot be edited here.
    const bool rootName = row->Path == "Name" && FHost.Component(CurrentComponent()) == &FHost.Form();
    // Member rows get a check box and no text editor; setData tests this flag before it toggles
    // one.
    if (editor == edSetMember)
        f |= Qt::ItemIsUserCheckable;
    else if (editor != edNone && !rootName
             && TObjectInspectorRules::MayEdit(QString::fromLatin1(row->Info.Name),
                                               QString::fromLatin1(row->Info.TypeName)))
        f |= Qt::ItemIsEditable;
    return f;
}

// Runs a change and reports whether it went through. Exceptions other than the two caught here
// pass to the caller.
bool TPropertyModel::Apply(const std::function<void()> &change)
{
    try {
        change();
        return true;
    } catch (const EDesignChangeRefused &) {
        // The user heard why already.
        return false;
    } catch (const ETolvanUserError &e) {
        // Without an error hook the exception is passed on, so the message is not lost.
        if (!OnError)
            throw;
        OnError(e.message());
        return false;
    }
}

bool TPropertyModel::SetText(const QByteArray &Path, const QString &Text)
{
    // Callers may come here without a view, so the flags of the value column are checked again and
    // the same limits hold for them.
    const QModelIndex at = IndexOfPath(Path);
    const TRow *row = RowOf(at);
    // A value a dialog edits is never typed.
    if (!row || !(flags(at.siblingAtColumn(1)) & Qt::ItemIsEditable) || EditorOf(*row) == edDialog)
        return false;
    return Apply([&] {
        // Renaming goes through the host's own call and concerns one component; a selection of
        // several has no Name row.
        if (Path == "Name") {
            FHost.RenameComponent(CurrentComponent(), Text.trimmed().toLatin1());
            return;
        }
        if (StudioEditorOf(*row) == TStudioPropertyEditors::skActivePage) {
            // The notebook shows the chosen page: its index is what the form keeps.
            const TFormObject *notebook = FHost.Component(CurrentComponent());
            // An unknown caption or a missing notebook gives -1 and becomes an error, so no
            // invalid index is stored.
            const int page = notebook ? TStudioPropertyEditors::PageIndexOf(*notebook, Text) : -1;
            if (page < 0)
                throw ETolvanUserError(
                    QStringLiteral("'%1' is not a valid value for %2").arg(Text, QString::fromLatin1(row->Info.Name)));
            // Written to the first component alone, because the index was looked up among that
            // notebook's pages.
            FHost.SetProperty({CurrentComponent()}, "PageIndex", TFormValue::Integer(page));
            return;
        }
        // The text is parsed before the host is called, so input that does not parse changes
        // nothing.
        const TFormValue value = ParseInspectorValue(row->Info, Text, FRegistry);
        // A reference must name one of the offered components; a name that is unknown or belongs
        // to a component of another class is refused.
        if (row->Info.Kind == TFormTypeKind::tkClass && value.Type == TFormValueType::fvIdent
            && !ChoicesOf(*row).contains(Text.trimmed()))
            throw ETolvanUserError(
                QStringLiteral("'%1' is not a valid value for %2").arg(Text, QString::fromLatin1(row->Info.Name)));
        // The handler goes into the class only when the design takes its name: the two are one
        // change.
        if (row->Info.Kind == TFormTypeKind::tkMethod && value.Type == TFormValueType::fvIdent && CreateHandler) {
            // Comes before the handler is created: if it throws, neither the class nor the design
            // has been touched.
            FHost.PermitChange();
            FHost.ChangeTogether([&] {
                CreateHandler(value.Text, row->Info.TypeName);
                FHost.SetProperty(FSelection, Path, value);
            });
            return;
        }
        FHost.SetProperty(FSelection, Path, value);
    });
}

// Takes a finished value, so nothing is parsed and the row's flags are not consulted; only a
// read-only design stops it.
bool TPropertyModel::SetValue(const QByteArray &Path, const TFormValue &Value)
{
    if (FHost.ReadOnly())
        return false;
    return Apply([&] { FHost.SetProperty(FSelection, Path, Value); });
}

bool TPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const TRow *row = RowOf(index);
    if (!row || index.column() != 1)
        return false;
    if (role == Qt::CheckStateRole && !row->Member.isEmpty()) {
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        // The set is edited as text: read the current members, add or remove one, and write the
        // whole set back. Ticking akRight turns "[akLeft,akTop]" into "[akLeft,akTop,akRight]",
        // and removing the last member leaves "[]".
        const QString current = ValueText(row->Path);
        QStringList members = current.mid(1, current.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QString member = QString::fromLatin1(row->Member);
        if (value.toInt() == Qt::Checked) {
            // Ticking a member that is already present must not list it twice.
            if (!members.contains(member))
                members << member;
        } else {
            members.removeAll(member);
        }
        return Apply([&] {
            FHost.SetProperty(FSelection, row->Path,
                              ParseInspectorValue(row->Info,
                                                  QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']'),
                                                  FRegistry));
        });
    }
    // Text reaches SetText only through the edit role. A check state for a row that is not a set
    // member is turned down here.
    if (role != Qt::EditRole)
        return false;
    return SetText(row->Path, value.toString());
}

void TPropertyModel::DesignChanged()
{
    // A rename or a deletion may change what is selected; a plain change only the values.
    QByteArrayList live;
    for (const QByteArray &name : FSelection)
        if (FHost.Component(name))
            live << name;
    // Both tests are needed: the first finds selected components that are gone or renamed, the
    // second a host selection that no longer equals the one the rows were built for.
    if (live != FSelection || FHost.Selection() != FSelection) {
        Rebuild();
        return;
    }
    // With no rows there is no valid index to report. Signalling changed data instead of a reset
    // lets views keep their expanded rows and current index.
    if (!FRoots.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
    // One dataChanged signal covers only rows with the same parent, so each level below is
    // reported by its own signal.
    std::function<void(const QModelIndex &)> children = [&](const QModelIndex &parent) {
        const int n = rowCount(parent);
        if (n == 0)
            return;
        emit dataChanged(index(0, 0, parent), index(n - 1, 1, parent));
        for (int r = 0; r < n; ++r)
            children(index(r, 0, parent));
    };
    // The top level was reported above, so the walk starts with the children of each top row.
    for (int r = 0; r < rowCount(); ++r)
        children(index(r, 0));
}
