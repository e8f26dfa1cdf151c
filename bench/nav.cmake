# The chase on the navigation alone, the chase with each agent's trigger against the player's
# and a ray per physics step (also with the agents colliding), and the mesh's build.
deadgaze_add_bench(bench_nav
  SOURCES nav/ChaseBench.cpp nav/ChasePhysicsBench.cpp nav/MeshBuildBench.cpp
    common/AllocationCount.cpp
  LIBS engine_nav engine_terrain engine_physics)
