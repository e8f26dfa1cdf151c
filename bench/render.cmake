deadgaze_add_bench(bench_render SOURCES render/RenderBench.cpp LIBS engine_render)
