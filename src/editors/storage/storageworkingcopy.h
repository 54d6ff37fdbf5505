#pragma once

#include "classmodel/storagedefinitions.h"

// The copy a storage dialog edits: a new storage added to the same collection as the edited one
// and filled from it, so that everything reaching the owning class through the collection sees
// it as it sees the edited storage. The copy leaves the collection when this object ends, on
// every path (OK, Cancel, an exception), so the class keeps exactly its own storages. Commit
// writes the copy into the edited storage.
class TStorageWorkingCopy
{
public:
    explicit TStorageWorkingCopy(TStorageDefinition &Target);
    ~TStorageWorkingCopy();
    TStorageWorkingCopy(const TStorageWorkingCopy &) = delete;
    TStorageWorkingCopy &operator=(const TStorageWorkingCopy &) = delete;

    TStorageDefinition &Copy() const { return *FCopy; }
    TStorageDefinition &Target() const { return *FTarget; }
    // The edited storage becomes the copy (all fields and collections).
    void Commit();

private:
    TStorageDefinition *FTarget;
    TStorageDefinition *FCopy;
};
