deadgaze_add_bench(bench_bundles SOURCES bundles/BundlesBench.cpp LIBS game)
