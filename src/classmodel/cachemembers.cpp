/*
 * Translates collection keywords to and from their table index and copies member records between
 * classes. Most copies go through AssignKeepingOwner, which puts the owner name of Dest back after
 * a whole-record assignment; UDL texts, class headers and XData blocks are assigned outright and
 * so take over every field.
 */
#include "cachemembers.h"

namespace {

// Indexed by TPropertyCollection, so the order must match that enum.
const char *const CollectionTable[] = {"array", "binarystream", "characterstream", "list", ""};

// Every field is copied; only the owner name of Dest stays. Copying the whole record, rather
// than field by field, keeps a field added later from being silently left out of undo and copy.
template <class T>
void AssignKeepingOwner(const T &Source, T &Dest)
{
    // Source and Dest may be the same record; nothing needs copying then.
    if (&Source == &Dest)
        return;
    const QByteArray owner = Dest.ClassName;
    Dest = Source;
    Dest.ClassName = owner;
}

} // namespace

QByteArray CollectionName(int collection)
{
    // An index outside the table, such as -1 or 5, gives an empty name like pcNone.
    if (collection < pcArray || collection > pcNone)
        return QByteArray();
    return CollectionTable[collection];
}

int CollectionIndex(const QByteArray &collection)
{
    // The empty string matches the last entry, so it gives pcNone just as an unknown word does.
    for (int i = pcArray; i <= pcNone; ++i)
        if (collection == CollectionTable[i])
            return i;
    return pcNone;
}

void AssignUDLText(const TCacheUDLTextDefinition &Source, TCacheUDLTextDefinition &Dest) { Dest = Source; }

void AssignClassHeader(const TCacheClassHeader &Source, TCacheClassHeader &Dest) { Dest = Source; }

void AssignCacheProperty(const TCacheProperty &Source, TCacheProperty &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheMethod(const TCacheMethod &Source, TCacheMethod &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheParameter(const TCacheParameter &Source, TCacheParameter &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheQuery(const TCacheQuery &Source, TCacheQuery &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheIndex(const TCacheIndex &Source, TCacheIndex &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignForeignKey(const TForeignKey &Source, TForeignKey &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheTrigger(const TCacheTrigger &Source, TCacheTrigger &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheProjection(const TCacheProjection &Source, TCacheProjection &Dest) { AssignKeepingOwner(Source, Dest); }

void AssignCacheXData(const TCacheXData &Source, TCacheXData &Dest) { Dest = Source; }
