find_package(SDL2 REQUIRED CONFIG)
deadgaze_add_bench(bench_level
  SOURCES level/LevelBench.cpp common/AllocationCount.cpp ${PROJECT_SOURCE_DIR}/app/Autoplay.cpp ${PROJECT_SOURCE_DIR}/app/Play.cpp ${PROJECT_SOURCE_DIR}/app/Signals.cpp
  LIBS game SDL2::SDL2)
target_include_directories(bench_level PRIVATE ${PROJECT_SOURCE_DIR})
