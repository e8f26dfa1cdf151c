deadgaze_add_bench(bench_nav
  SOURCES nav/ChaseBench.cpp nav/MeshBuildBench.cpp
  LIBS engine_nav engine_terrain)
