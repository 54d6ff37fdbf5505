#include "devserver/seed/seeder.h"

#include "devserver/store/store.h"

namespace devserver {

void Seeder::seed(Store &store, int fromVersion)
{
    // Version 1: the namespaces alone (made by the store before this runs).
    Q_UNUSED(store);
    Q_UNUSED(fromVersion);
}

} // namespace devserver
