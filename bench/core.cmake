deadgaze_add_bench(bench_core SOURCES core/CoreBench.cpp common/AllocationCount.cpp LIBS engine_core)
