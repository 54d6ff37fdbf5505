#include "classstore.h"

#include "cacheclass.h"
#include "classloader.h"
#include "classrequests.h"
#include "classsaver.h"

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
    Class.ExistsOnServer = true;
    return true;
}
