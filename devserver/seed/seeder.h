#pragma once

// The data a new store starts with. Store's constructor calls seed() inside one transaction
// whenever the database's recorded seed version is below Version, passing the version it had
// (0 for a new database), so later additions reach existing data folders too. The namespaces
// USER and %SYS exist before seed() runs. System classes and the demo application are added
// here as later versions.

namespace devserver {

class Store;

class Seeder
{
public:
    static constexpr int Version = 1;
    static void seed(Store &store, int fromVersion);
};

} // namespace devserver
