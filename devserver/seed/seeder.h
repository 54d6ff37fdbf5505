#pragma once

// The data a new store starts with. Store's constructor calls seed() inside one transaction
// whenever the database's recorded seed version is below Version, passing the version it had
// (0 for a new database), so later additions reach existing data folders too. The namespaces
// USER and %SYS exist before seed() runs.
//   1: the namespaces alone
//   2: the system classes in both namespaces (compiled, marked System), the demo application
//      in USER with a few stored objects

namespace devserver {

class Store;

class Seeder
{
public:
    static constexpr int Version = 2;
    static void seed(Store &store, int fromVersion);
};

} // namespace devserver
