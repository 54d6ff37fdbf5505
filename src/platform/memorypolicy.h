#pragma once

// How the studio's heap hands freed memory back to the system.
//
// The C library's allocator serves a block of more than a threshold from its own mapping and
// returns it when freed, and gives the free end of the heap back once it passes twice that
// threshold; the threshold grows with the blocks freed, but never past 32 MB. Work on a large
// form (reading its text, generating its code) frees hundreds of megabytes at its end: all of it
// went back to the system, and the next such piece of work had every page handed out and
// cleared again, while the memory of a form ten times smaller stayed in the heap and was reused.
// The larger form then cost up to twice as much per object to read, though the work done per
// object was the same.
//
// ApplyMemoryPolicy fixes the threshold at that 32 MB ceiling and keeps up to KeptFreeMemory of
// free heap for reuse. Called first thing by the programs (and by the benchmarks, which measure
// them). Does nothing where the C library is not glibc.
void ApplyMemoryPolicy();

// Free heap kept for the next piece of work, in bytes.
constexpr long KeptFreeMemory = 512L * 1024 * 1024;
// Blocks larger than this that the free heap cannot hold are mapped on their own, and returned
// when freed.
constexpr long OwnMappingThreshold = 32L * 1024 * 1024;
