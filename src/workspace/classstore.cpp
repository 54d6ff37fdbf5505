/*
 * Loads and saves a class model over one connection, making a request object for each call that
 * the loader or saver works through.
 */
#include "classstore.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classloader.h"
#include "classmodel/classrequests.h"
#include "classmodel/classsaver.h"

TClassStore::TClassStore(TMConnect &Connection) : FConnection(Connection) {}

bool TClassStore::Load(TCacheClass &Class, bool KeywordsOnly) const
{
    TClassRequests requests(&FConnection);
    return TClassLoader(Class, requests).Load(KeywordsOnly);
}

bool TClassStore::Save(TCacheClass &Class) const
{
    TClassRequests requests(&FConnection);
    if (!TClassSaver(Class, requests).Save())
        return false;
    // Reached only after a successful save; a failed one leaves the flag as it was.
    Class.ExistsOnServer = true;
    return true;
}
