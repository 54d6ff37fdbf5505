#pragma once

// A store with the data a server starts with: the system classes, the demo application and
// whatever later seed versions add, and the system classes a user removed written again.

#include <QString>

#include <memory>

namespace devserver {

class Store;

// Seeds an opened store up to the current seed version (see seeder.h).
void seedStore(Store &store);
// Opens the store in dataDir and seeds it. Throws StoreError.
std::unique_ptr<Store> openSeededStore(const QString &dataDir);

} // namespace devserver
