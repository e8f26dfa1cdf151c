set(nav_bench_sources nav/ChaseBench.cpp nav/MeshBuildBench.cpp common/AllocationCount.cpp)
set(nav_bench_libs engine_nav engine_terrain)
# With the physics module: the chase with each agent's trigger against the player's and a ray
# per physics step.
if(TARGET engine_physics)
  list(APPEND nav_bench_sources nav/ChasePhysicsBench.cpp)
  list(APPEND nav_bench_libs engine_physics)
endif()
deadgaze_add_bench(bench_nav SOURCES ${nav_bench_sources} LIBS ${nav_bench_libs})
