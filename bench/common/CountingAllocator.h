#pragma once

// Every global new and delete of a benchmark program that links CountingAllocator.cpp goes
// through a counter, so a benchmark can show that a steady-state frame allocates nothing.
namespace bench {

/// Heap allocations made by the program so far.
long long AllocationCount();

/// Prints the call stack of each of the next `count` allocations to stderr (module+offset, for
/// addr2line), to find where a steady state still allocates.
void TraceAllocations(int count);

}  // namespace bench
