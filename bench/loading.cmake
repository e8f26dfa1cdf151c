deadgaze_add_bench(bench_loading SOURCES loading/LoadingBench.cpp LIBS game)
