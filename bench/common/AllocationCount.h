// Heap allocations made so far by this program (the global allocator is replaced to count).
#pragma once

long AllocationCount();
