/*
 * Hands Store::prepare the seed version, the seeding step and a follow-up that restores system
 * classes and then clears job scratch, for any store opened here.
 */
#include "devserver/seed/seededstore.h"

#include "devserver/seed/seeder.h"
#include "devserver/store/store.h"

namespace devserver {

void seedStore(Store &store)
{
    store.prepare(Seeder::Version, Seeder::seed, [](Store &s) {
        Seeder::restoreSystemClasses(s);
        Seeder::clearJobScratch(s);
    });
}

std::unique_ptr<Store> openSeededStore(const QString &dataDir)
{
    auto store = std::make_unique<Store>(dataDir);
    seedStore(*store);
    return store;
}

} // namespace devserver
