// Tools > Wizards > Form Wizard...: a new form class over a persistent class, with the code that
// copies an object's values into its controls and back.
#include "formdesign/view/designarea.h"
#include "shell/classtreeservice.h"
#include "shell/memberservices.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "connection/servernames.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classops/classoperations.h"
#include "editors/classpages/pagevalues.h"
#include "editors/memberedit/memberserver.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "formdesign/view/formwizardform.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "workspace/classedits.h"
#include "workspace/inheritance.h"

// Gathers the class lookups that the form wizard works with, runs the wizard, and turns an
// accepted result into a new form class. FormWizardServices reads the class lists once and wraps
// the other lookups as callbacks, which ask the inheritance object or the queries object when the
// wizard calls them. RunFormWizard keeps the queries object alive around the modal dialog, builds
// the class inside the NewClass callback and then puts the finished node into the class tree.
TWizardServices TDesignArea::FormWizardServices(TMemberQueries &Queries)
{
    TWizardServices s;
    {
        // The inner block ends the busy cursor as soon as both lists are read.
        TBusyCursor busy;
        s.Classes = Queries.ReferenceClasses();
        s.DataTypes = Queries.DataTypeClasses();
    }
    // Added before the loops below, so this name is brought to its full form like the others.
    s.DataTypes << "%CacheString";
    const int major = FShell.Workspace().ServerMajorVersion();
    for (QByteArray &name : s.Classes)
        name = FullClassName(name, major);
    for (QByteArray &name : s.DataTypes)
        name = FullClassName(name, major);
    TInheritance &inheritance = FMembers.MemberInheritance();
    // The name goes through the same FullClassName call as the lists, so a short and a full
    // spelling find the same loaded class.
    s.ClassExists = [this, major](const QByteArray &name) {
        return FClassTree.ClassTree().FindLoadedClass(FullClassName(name, major)) != nullptr;
    };
    // The callbacks hold references to the inheritance object and the queries object, so both must
    // outlive every copy of the returned struct.
    s.Properties = [major, &inheritance](const QByteArray &ClassName) {
        QList<TFormWizardProperty> out;
        for (const TCollectedMember &m : inheritance.CollectMembers(ClassName, ckProperty, true, rmSilent)) {
            const auto *p = MemberAs<TCacheProperty>(m.Member);
            if (!p)
                continue;
            // A property without a type counts as %Library.String. A written type is resolved from
            // the class that owns the property, because a short name there may mean something else
            // in ClassName.
            QByteArray type = p->Type.isEmpty() ? QByteArray("%Library.String")
                                                : inheritance.ResolveClassName(m.Owner ? m.Owner->Name : ClassName, p->Type);
            out.append({p->Name, FullClassName(type, major), p->Collection,
                        ToUnicode(ParameterLineValue(p->Parameters, "CAPTION"))});
        }
        return out;
    };
    s.QueryClasses = [&Queries, major] {
        QByteArrayList names = Queries.Subclasses(FullClassName("%Persistent", major));
        // The base class itself is taken out if the query returns it, which leaves only its
        // subclasses.
        names.removeAll(FullClassName("%Persistent", major));
        return names;
    };
    s.Queries = [&inheritance](const QByteArray &ClassName) {
        QByteArrayList names;
        for (const TCollectedMember &m : inheritance.CollectMembers(ClassName, ckQuery, true, rmSilent))
            names << m.Name;
        return names;
    };
    s.ExtentQuerySpec = [&inheritance](const QByteArray &ClassName) {
        // The loop runs to the end, so the last parameter of that name wins; without one the value
        // stays empty.
        QByteArray value;
        for (const TCollectedMember &m : inheritance.CollectMembers(ClassName, ckParameter, true, rmSilent))
            if (m.Name == "EXTENTQUERYSPEC")
                value = MemberAs<TCacheParameter>(m.Member)->Default;
        return value;
    };
    s.RowSpec = [&inheritance](const QByteArray &ClassName, const QByteArray &Query) {
        // The first query of that name decides, and an unknown query gives an empty row spec.
        for (const TCollectedMember &m : inheritance.CollectMembers(ClassName, ckQuery, true, rmSilent))
            if (m.Name == Query)
                return ParameterLineValue(MemberAs<TCacheQuery>(m.Member)->Parameters, "ROWSPEC");
        return QByteArray();
    };
    return s;
}

void TDesignArea::RunFormWizard()
{
    // Declared before the services and the wizard, and so destroyed after them, since the
    // callbacks refer to it.
    TMemberQueries queries(FShell.Connection(), FShell.Workspace().ServerMajorVersion());
    const TWizardServices services = FormWizardServices(queries);
    TWizardForm wizard(services, FShell.Settings(), FShell.Window());
    wizard.setObjectName(QStringLiteral("WizardForm"));
    if (FShell.RunModal(wizard) != QDialog::Accepted || !wizard.Result())
        return;
    const TWizardResult &result = *wizard.Result();
    const int major = FShell.Workspace().ServerMajorVersion();
    const QByteArray name = FullClassName(wizard.FormClassName(), major);
    const QByteArray dataClass = FullClassName(wizard.DataClassName(), major);
    // Checked before NewClass starts, because this name goes unchanged into the formal spec of
    // both methods.
    CheckClassName(dataClass);
    const bool optimized = GenerateOptimized();
    QByteArrayList warnings;
    TClassOperations &ops = FClassOps.ClassOperations();
    // The class is complete (code, design, both methods) before it is listed: a failure on the way
    // leaves no class behind.
    TClassNode *node = ops.NewClass(name, FullClassName("%TMFormClass", major), [&](TCacheClass &cls) {
        // One stream feeds both the code generator and the class's stored design, so the two
        // describe the same form.
        const QByteArray design = result.DesignStream();
        // Generated here, not by the server, which does not know the class yet.
        cls.HoldsForm = false;
        TDFMAnalyzer analyzer(design, false, optimized);
        ClassEdits::ChangeContent(cls, [&] { analyzer.Generate(cls, &FShell.Connection()); });
        warnings = analyzer.Warnings();
        cls.DesignStream = design;
        // For a data class User.Person the spec reads ObjectRef:User.Person.
        const QByteArray spec = "ObjectRef:" + dataClass;
        TCacheMethod *load = cls.AddMethod("LoadObjectData");
        load->FormalSpec = spec;
        load->Code = result.LoadCode;
        TCacheMethod *save = cls.AddMethod("SaveObjectData");
        save->FormalSpec = spec;
        save->Code = result.SaveCode;
        // A form class stores its design and shows its Design page.
        cls.HoldsForm = true;
    });
    QStringList lines;
    for (const QByteArray &line : std::as_const(warnings))
        lines << ToUnicode(line);
    // The warnings were filled in by the callback, so they can be shown only after NewClass has
    // returned.
    FShell.ShowImportMessages(lines);
    TClassExplorer &explorer = FClassTree.ClassTree();
    TClassTree &tree = explorer.Tree();
    // The node is filled and the tree sorted first, so the selection is made on the node in its
    // final place.
    tree.FillClassNode(node);
    tree.SortTree();
    explorer.Select(node);
    explorer.SetCurrentClassNode(node);
}
