#include "editors/query/view/querytools.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "connection/mcachedataset.h"
#include "connection/mobjectholder.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/membercommands.h"
#include "editors/query/classqueriesource.h"
#include "editors/query/view/queryviewer.h"
#include "editors/query/view/querywizard.h"
#include "editors/query/view/sqlbuilder.h"
#include "shell/classselectionservice.h"
#include "shell/loadedclassservice.h"
#include "shell/memberservices.h"
#include "shell/studioshell.h"
#include "workspace/workspace.h"
#include "workspace/inheritance.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QMenu>

namespace {

// The value of a "NAME=value" line of a member's Parameters.
QByteArray parameterLine(const TByteLines &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines)
        if (line.startsWith(name + '='))
            return line.mid(name.size() + 1);
    return {};
}

// The class whose keywords decide a loaded class's kind: the class itself when it sets a class
// type, else the first of its primary superclass chain that does (%Library.String is a data
// type through %Library.DataType, Demo.Company persistent through %Library.Persistent); the
// last class of the chain when none does or the chain leaves the loaded classes. Null when the
// class itself is not loaded.
const TCacheClass *ClassKindSource(const TLoadedClassService &classes, TInheritance &inheritance, const TCacheClass *cls)
{
    const TCacheClass *last = nullptr;
    for (int depth = 0; cls && cls->Loaded && depth < 64; ++depth) {
        last = cls;
        if (cls->DataType || cls->Persistent || cls->Serial || cls->View)
            break;
        const QByteArrayList supers = inheritance.Superclasses(*cls);
        cls = supers.isEmpty() ? nullptr : classes.FindLoadedClass(supers.first());
    }
    return last;
}

bool IsManyRelationship(const TCacheProperty &p)
{
    const QByteArray cardinality = p.Cardinality.toLower();
    return p.Relationship && (cardinality == "many" || cardinality == "children");
}

// The server's stream classes: %Stream.* and the %Library ones named ...Stream.
bool IsStreamClass(const QByteArray &type)
{
    return type.startsWith("%Stream.") || (type.startsWith("%Library.") && type.endsWith("Stream"));
}

} // namespace

QList<TWizardProperty> TQueryTools::WizardProperties(const QByteArray &ClassName)
{
    QList<TWizardProperty> out;
    TInheritance &inheritance = FMembers.MemberInheritance();
    for (const TCollectedMember &m : inheritance.CollectMembers(ClassName, ckProperty, true, rmSilent)) {
        const auto *p = MemberAs<TCacheProperty>(m.Member);
        // Single-valued properties only; streams, collections, the many side of a relationship
        // and a calculated property the server does not compute for SQL make no column.
        if (!p || p->Name.startsWith('%') || p->Collection != pcNone || IsManyRelationship(*p)
            || (p->Calculated && !p->SqlComputed))
            continue;
        QByteArray type = p->Type == "%CacheString" ? QByteArray("%String") : p->Type;
        type = type.isEmpty() ? QByteArray("%Library.String")
                              : inheritance.ResolveClassName(m.Owner ? m.Owner->Name : ClassName, type);
        TWizardProperty w{p->Name, FullClassName(type, FShell.Workspace().ServerMajorVersion())};
        if (IsStreamClass(w.Type))
            continue;
        // A listed class tells its kind only once read: open it (and its superclasses) first,
        // or every listed type would count as an object and a %String property as a class
        // without fields.
        FShell.Workspace().OpenClass(w.Type, true);
        if (const TCacheClass *kind = ClassKindSource(FClasses, inheritance, FClasses.FindLoadedClass(w.Type));
            kind && !kind->DataType) {
            w.Object = true;
            w.Persistent = kind->Persistent;
        }
        out.append(w);
    }
    return out;
}

TQueryTools::TQueryTools(TStudioShell &shell, TLoadedClassService &classes, TClassSelectionService &selection,
                         TMemberService &members)
    : QObject(shell.Window()), FShell(shell), FClasses(classes), FSelection(selection), FMembers(members)
{
    // The Wizards sub-menu holds the query wizard: shown, enabled with the class commands.
    if (auto *wizards = shell.Window()->findChild<QAction *>(QStringLiteral("miWizards")))
        wizards->setVisible(true);
    shell.HookCommand(CommandId::miNewQueryWizard, [this] { NewQueryByWizard(); });
    shell.HookCommand(CommandId::miQueryViewer, [this] { ShowQueryViewer(); });
    shell.HookCommand(CommandId::SQLbuilder1, [this] { ShowSqlBuilder(); });
}

void TQueryTools::NewQueryByWizard()
{
    TClassNode *classNode = FSelection.CurrentClassNode();
    TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
    if (!cls)
        return;
    TQueryWizardForm wizard(FShell.Window());
    wizard.SetQueryClass(
        cls->Name, [this](const QByteArray &name) { return WizardProperties(name); },
        [cls](const QByteArray &name) { return cls->IndexOfQuery(name) >= 0; });
    if (FShell.RunModal(wizard) != QDialog::Accepted)
        return;
    const TWizardQuery q = wizard.Result();
    TClassNode *node = FMembers.MemberCommands().AddNewMember(*cls, ckQuery, q.Name);
    auto *query = node ? MemberAs<TCacheQuery>(node->Data.Member) : nullptr;
    if (!query)
        return;
    query->Type = FullClassName("%SQLQuery", FShell.Workspace().ServerMajorVersion());
    query->FormalSpec = q.FormalSpec;
    query->Description = q.Description;
    query->Parameters = WizardParameters(q);
    query->SqlQuery = WizardSqlText(q);
    FClasses.ClassEdited(*cls);
    FSelection.SelectNode(node);
}

void TQueryTools::ShowQueryViewer()
{
    TQueryViewSource source;
    source.ClassNames = [this] { return FClasses.LoadedClassNames(); };
    source.Queries = [this](const QByteArray &cls) {
        QList<TViewerQuery> out;
        for (const TCollectedMember &m : FMembers.MemberInheritance().CollectMembers(cls, ckQuery, true)) {
            const auto *q = MemberAs<TCacheQuery>(m.Member);
            const QByteArray rowSpec = parameterLine(q->Parameters, "ROWSPEC");
            out.append({q->Name, q->FormalSpec, rowSpec.isEmpty() ? q->RowSpec : rowSpec});
        }
        return out;
    };
    source.Parameter = [this](const QByteArray &cls, const QByteArray &name) {
        QByteArray value;
        for (const TCollectedMember &m : FMembers.MemberInheritance().CollectMembers(cls, ckParameter, true))
            if (m.Name == name)
                value = MemberAs<TCacheParameter>(m.Member)->Default; // the last one wins
        return value;
    };
    source.Run = [this](const QByteArray &cls, const QByteArray &query, const QVariantList &args) {
        TMListQuery list;
        list.setObjectName(QStringLiteral("CLQView"));
        list.SetCacheConnect(&FShell.Connection());
        TMObjectHolder holder;
        holder.SetCacheConnect(&FShell.Connection());
        holder.SetCacheListQuery(&list);
        holder.RunClassQuery(cls, query, args);
        QList<TQueryRow> rows;
        for (list.First(); !list.Eof(); list.Next()) {
            TQueryRow row;
            for (const TFieldDef &f : list.FieldDefs())
                row.insert(f.Name, list.FieldByName(f.Name).AsString());
            rows.append(row);
        }
        return rows;
    };
    TQueryViewForm viewer(source, FShell.Window());
    FShell.RunModal(viewer);
}

void TQueryTools::ShowSqlBuilder()
{
    if (!FSqlBuilder) {
        auto server = std::make_shared<TClassQuerySource>(FShell.Connection());
        TSqlBuilderSource source;
        source.ClassNames = [this] { return FClasses.LoadedClassNames(); };
        source.IsPersistent = [server](const QByteArray &cls) { return server->IsPersistent(cls); };
        source.Properties = [server](const QByteArray &cls) { return server->Properties(cls); };
        FSqlBuilder = new TFrmSqlQueryUnit(source, FShell.Window());
    }
    FSqlBuilder->show();
    FSqlBuilder->raise();
}
