deadgaze_add_bench(bench_core SOURCES core/CoreBench.cpp LIBS engine_core)
