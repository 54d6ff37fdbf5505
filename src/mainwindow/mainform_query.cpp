// The main window's part of the query tools: the query wizard on the Class menu, the query viewer
// and the SQL builder on the Tools menu. The windows take what they know of classes from the
// loaded classes (own and inherited members) and the server; this file only feeds and forwards.
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "connection/mcachedataset.h"
#include "connection/mobjectholder.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/membercommands.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/query/classqueriesource.h"
#include "editors/query/view/queryviewer.h"
#include "editors/query/view/querywizard.h"
#include "editors/query/view/sqlbuilder.h"
#include "workspace/inheritance.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

// Copies the names, so the result stays valid when classes are loaded or dropped later.
QList<QByteArray> loadedClassNames(TClassExplorer &explorer)
{
    QList<QByteArray> names;
    const TLoadedClasses &classes = explorer.Classes();
    for (int i = 0; i < classes.Count(); ++i)
        names.append(classes.At(i)->Name);
    return names;
}

// The value of a "NAME=value" line of a member's Parameters.
QByteArray parameterLine(const TByteLines &lines, const QByteArray &name)
{
    // The '=' belongs to the match: for "ROWSPEC" the line "ROWSPEC=ID,Name" gives "ID,Name" (8
    // bytes cut off), while "ROWSPEC2=X" is passed over. The first match wins, and a missing line
    // looks the same to the caller as an empty value.
    for (const QByteArray &line : lines)
        if (line.startsWith(name + '='))
            return line.mid(name.size() + 1);
    return {};
}

} // namespace

// Gathers own and inherited properties and gives each a full type name, then looks that type up
// among the explorer's classes to tell object references from plain values.
QList<TWizardProperty> TMainForm::WizardProperties(const QByteArray &ClassName)
{
    QList<TWizardProperty> out;
    TInheritance &inheritance = MemberInheritance();
    for (const TCollectedMember &m : inheritance.CollectMembers(ClassName, ckProperty, true, rmSilent)) {
        const auto *p = MemberAs<TCacheProperty>(m.Member);
        // Single-valued properties only; streams and collections make no column.
        if (!p || p->Name.startsWith('%') || p->Collection != pcNone)
            continue;
        QByteArray type = p->Type == "%CacheString" ? QByteArray("%String") : p->Type;
        // A property without a type counts as a library string. Any other name is resolved from
        // the class that declares the property, not from ClassName, because a short type name on
        // an inherited property has to be read in its owner's context.
        type = type.isEmpty() ? QByteArray("%Library.String")
                              : inheritance.ResolveClassName(m.Owner ? m.Owner->Name : ClassName, type);
        TWizardProperty w{p->Name, FullClassName(type, FServerMajorVersion)};
        // When no class is found for the type, or it is a data type, Object and Persistent keep
        // their initial values and the property is offered as a plain one.
        if (TCacheClass *typeClass = FExplorer->FindLoadedClass(w.Type); typeClass && !typeClass->DataType) {
            w.Object = true;
            w.Persistent = typeClass->Persistent;
        }
        out.append(w);
    }
    return out;
}

void TMainForm::InstallQueryTools()
{
    // The Wizards sub-menu holds the query wizard: shown, enabled with the class commands.
    if (QAction *wizards = Command(QStringLiteral("miWizards")))
        wizards->setVisible(true);
    HookCommand(QStringLiteral("miNewQueryWizard"), [this] { miNewQueryWizardClick(); });
    HookCommand(QStringLiteral("miQueryViewer"), [this] { miQueryViewerClick(); });
    // Added only when no such command exists yet, so a menu that already has the item does not get
    // a second one. This must come before the hook below, which looks the command up by name.
    if (!Command(QStringLiteral("SQLbuilder1")))
        if (QAction *viewer = Command(QStringLiteral("miQueryViewer")))
            if (auto *tools = qobject_cast<QMenu *>(viewer->parent())) {
                QAction *builder = new QAction(QStringLiteral("SQL builder"), tools);
                builder->setObjectName(QStringLiteral("SQLbuilder1"));
                const QList<QAction *> items = tools->actions();
                const qsizetype at = items.indexOf(viewer);
                // The builder goes right behind the viewer: with the viewer at 2 of 5 items it is
                // inserted before item 3. With the viewer last there is no next item, and
                // inserting before null appends.
                tools->insertAction(at + 1 < items.size() ? items.at(at + 1) : nullptr, builder);
            }
    HookCommand(QStringLiteral("SQLbuilder1"), [this] { SQLbuilder1Click(); });
}

void TMainForm::miNewQueryWizardClick()
{
    TClassNode *classNode = FExplorer->CurrentClassNode();
    TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
    if (!cls)
        return;
    TQueryWizardForm wizard(this);
    // The callbacks use the window and the class while the wizard runs modally, so cls has to stay
    // loaded until exec returns.
    wizard.SetQueryClass(
        cls->Name, [this](const QByteArray &name) { return WizardProperties(name); },
        [cls](const QByteArray &name) { return cls->IndexOfQuery(name) >= 0; });
    if (wizard.exec() != QDialog::Accepted)
        return;
    const TWizardQuery q = wizard.Result();
    // The member is created only after the wizard is accepted, so cancelling leaves the class
    // untouched. Without a new node there is nothing to fill in and the method ends.
    TClassNode *node = MemberCommands().AddNewMember(*cls, ckQuery, q.Name);
    auto *query = node ? MemberAs<TCacheQuery>(node->Data.Member) : nullptr;
    if (!query)
        return;
    query->Type = FullClassName("%SQLQuery", FServerMajorVersion);
    query->FormalSpec = q.FormalSpec;
    query->Description = q.Description;
    query->Parameters = WizardParameters(q);
    query->SqlQuery = WizardSqlText(q);
    // The query exists only in the loaded class so far; marking the class modified is what records
    // that it still has to be saved.
    FExplorer->MarkClassModified(classNode, true);
    FExplorer->Select(node);
}

// Fills the viewer's source with callbacks that look things up when called, so the viewer itself
// needs no access to the explorer or the connection.
void TMainForm::miQueryViewerClick()
{
    TQueryViewSource source;
    source.ClassNames = [this] { return loadedClassNames(*FExplorer); };
    source.Queries = [this](const QByteArray &cls) {
        QList<TViewerQuery> out;
        for (const TCollectedMember &m : MemberInheritance().CollectMembers(cls, ckQuery, true)) {
            const auto *q = MemberAs<TCacheQuery>(m.Member);
            const QByteArray rowSpec = parameterLine(q->Parameters, "ROWSPEC");
            // A ROWSPEC among the query's parameters takes precedence; the query's own RowSpec is
            // used only when that line is missing or empty.
            out.append({q->Name, q->FormalSpec, rowSpec.isEmpty() ? q->RowSpec : rowSpec});
        }
        return out;
    };
    source.Parameter = [this](const QByteArray &cls, const QByteArray &name) {
        QByteArray value;
        // Runs through the whole collection without stopping at a match, which is what lets a
        // later entry override an earlier one. An unknown parameter gives an empty value.
        for (const TCollectedMember &m : MemberInheritance().CollectMembers(cls, ckParameter, true))
            if (m.Name == name)
                value = MemberAs<TCacheParameter>(m.Member)->Default; // the last one wins
        return value;
    };
    source.Run = [this](const QByteArray &cls, const QByteArray &query, const QVariantList &args) {
        TMListQuery list;
        list.setObjectName(QStringLiteral("CLQView"));
        list.SetCacheConnect(&FConnection);
        // Declared after the list it is attached to, so it is destroyed first and does not outlast
        // that list.
        TMObjectHolder holder;
        holder.SetCacheConnect(&FConnection);
        holder.SetCacheListQuery(&list);
        holder.RunClassQuery(cls, query, args);
        QList<TQueryRow> rows;
        // The rows are copied out as strings because the list query is gone once this callback
        // returns.
        for (list.First(); !list.Eof(); list.Next()) {
            TQueryRow row;
            for (const TFieldDef &f : list.FieldDefs())
                row.insert(f.Name, list.FieldByName(f.Name).AsString());
            rows.append(row);
        }
        return rows;
    };
    TQueryViewForm viewer(source, this);
    viewer.exec();
}

void TMainForm::SQLbuilder1Click()
{
    // Built on the first use and kept, so later calls show the same window again. Both server
    // callbacks share one query source, which lives as long as either of them does.
    if (!FSqlBuilder) {
        auto server = std::make_shared<TClassQuerySource>(FConnection);
        TSqlBuilderSource source;
        source.ClassNames = [this] { return loadedClassNames(*FExplorer); };
        source.IsPersistent = [server](const QByteArray &cls) { return server->IsPersistent(cls); };
        source.Properties = [server](const QByteArray &cls) { return server->Properties(cls); };
        FSqlBuilder = new TFrmSqlQueryUnit(source, this);
    }
    FSqlBuilder->show();
    // The window may already be open behind others, where show alone would not bring it to the
    // front.
    FSqlBuilder->raise();
}
