# The zombies' own per-frame cost on the chase workload, with their strike volumes and the
# player's trigger.
deadgaze_add_bench(bench_zombies SOURCES zombies/ZombieBench.cpp common/AllocationCount.cpp
                   LIBS game)
