/*
 * The constructor adds and fills the copy, Commit assigns it back, and the destructor removes it,
 * committed or not.
 */
#include "editors/storage/storageworkingcopy.h"

TStorageWorkingCopy::TStorageWorkingCopy(TStorageDefinition &Target)
    : FTarget(&Target), FCopy(Target.Collection()->Add())
{
    FCopy->Assign(Target);
}

TStorageWorkingCopy::~TStorageWorkingCopy() { FTarget->Collection()->Remove(FCopy); }

void TStorageWorkingCopy::Commit() { FTarget->Assign(*FCopy); }
