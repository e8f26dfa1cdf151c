# The zombies' own per-frame cost on the chase workload, with their strike volumes and the
# player's trigger (so it needs the physics module).
if(TARGET engine_physics)
  deadgaze_add_bench(bench_zombies SOURCES zombies/ZombieBench.cpp common/AllocationCount.cpp
                     LIBS game)
endif()
