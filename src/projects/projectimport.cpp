/*
 * Holds the steps shared by imports: matching an item against the chosen names, judging whether a
 * class may be taken, and passing it on. ImportedClassRefusal only answers a reason, and
 * DeliverImportedClass does not call it, so the caller must check before delivering.
 */
#include "projects/projectimport.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"


namespace {

// At most one slash goes from each end: "/csp/shop/" gives "csp/shop", while "//shop" keeps one
// slash.
QByteArray WithoutOuterSlashes(const QByteArray &name)
{
    QByteArray bare = name;
    if (bare.startsWith('/'))
        bare.remove(0, 1);
    if (bare.endsWith('/'))
        bare.chop(1);
    return bare;
}

} // namespace

bool IsChosenName(const QList<QByteArray> &names, const QByteArray &name)
{
    const QByteArray bare = WithoutOuterSlashes(name);
    for (const QByteArray &n : names)
        if (WithoutOuterSlashes(n).compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ImportedClassRefusal(const TCacheClass &cls, const QByteArray &expectedName)
{
    const QString name = ToUnicode(expectedName);
    // The names are compared exactly, letter case included, before the other rules are applied.
    if (cls.Name != expectedName)
        return QStringLiteral("The record of class '%1' holds the class '%2'.").arg(name, ToUnicode(cls.Name));
    if (cls.Name.startsWith('%') || cls.System)
        return QStringLiteral("Can't save system classes! ('%1')").arg(name);
    if (!IsValidClassName(cls.Name))
        return QStringLiteral("'%1' is not a valid class name.").arg(name);
    return {};
}

QString DeliverImportedClass(TTolvanProject &project, TMConnect &connection, std::unique_ptr<TCacheClass> cls,
                             int format, const TClassImportedEvent &onImported)
{
    // The handler receives ownership and its answer is passed through; nothing is saved here in
    // that case.
    if (onImported)
        return onImported(project, std::move(cls), format);
    cls->Loaded = true;
    cls->Undo.ResetClean();
    if (!TClassStore(connection).Save(*cls))
        throw ETolvanUserError(QStringLiteral("Error while saving class!"));
    return {};
}
