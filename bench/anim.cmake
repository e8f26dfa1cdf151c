deadgaze_add_bench(bench_anim SOURCES anim/AnimationBench.cpp LIBS engine_anim engine_audio)
