/*
 * Completes and renames the parsed classes, narrows them to the chosen names, then hands them one
 * by one to the Import hook, asking first where a class exists.
 */
#include "projects/cdlimport.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"

void CompleteImportedClass(TCacheClass &Class)
{
    if (Class.Storages.Count() == 0)
        Class.StorageStrategy.clear();
    else if (Class.Storages.Count() == 1)
        Class.StorageStrategy = Class.Storages[0]->Name;
    if (Class.SoapBindingStyle.isEmpty())
        Class.SoapBindingStyle = "document";
    if (Class.SoapBodyUse.isEmpty())
        Class.SoapBodyUse = "literal";
    for (int i = 0; i < Class.Properties.Count(); ++i) {
        TCacheProperty &property = Class.Properties[i];
        if (!property.Calculated && property.InitialExpression.isEmpty())
            property.InitialExpression = "\"\"";
    }
}

void ImportCDLClasses(std::vector<std::unique_ptr<TCacheClass>> Classes, int MajorVersion, const TCDLImport &Hooks,
                      int &Answer)
{
    QList<QByteArray> names;
    for (const auto &cls : Classes) {
        CompleteImportedClass(*cls);
        // Renamed before the choice, because the names offered, the filter below and ClassExists
        // must agree on one spelling.
        cls->SetName(FullClassName(cls->Name, MajorVersion));
        names << cls->Name;
    }
    if (Classes.size() > 1) {
        const std::optional<QList<QByteArray>> kept = Hooks.ChooseClasses(names);
        if (!kept)
            return;
        names = *kept;
    }
    for (auto &cls : Classes) {
        if (!names.contains(cls->Name))
            continue;
        // Copied, as cls is moved from at the end of the round.
        const QByteArray name = cls->Name;
        const bool existing = Hooks.ClassExists(name);
        if (existing && Answer != OverwriteAnswer::YesToAll)
            Answer = Hooks.AskOverwrite(name);
        if (Answer == OverwriteAnswer::Cancel)
            return;
        // Testing existing matters: a No left over from an earlier class must not hold back a new
        // one, for which no question is asked.
        if (existing && Answer == OverwriteAnswer::No)
            continue;
        Hooks.Import(std::move(cls), existing);
    }
}
