deadgaze_add_bench(bench_level
  SOURCES level/LevelBench.cpp common/AllocationCount.cpp
  LIBS deadgaze_app)
