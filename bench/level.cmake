deadgaze_add_bench(bench_level
  SOURCES level/LevelBench.cpp common/AllocationCount.cpp ${PROJECT_SOURCE_DIR}/app/Autoplay.cpp ${PROJECT_SOURCE_DIR}/app/Play.cpp ${PROJECT_SOURCE_DIR}/app/Signals.cpp
  LIBS game)
target_include_directories(bench_level PRIVATE ${PROJECT_SOURCE_DIR})
