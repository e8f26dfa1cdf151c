# Reads every source file of engine/, game/ and app/ under ROOT and lists each include that
# crosses a layer:
# - an engine file that includes game/ or app/;
# - a game file that includes app/;
# - a game or app file that includes a library header: anything but the C++ standard
#   library, the system's (POSIX, the dynamic linker), glm (the engine's maths types) and
#   nlohmann/json (its data values);
# - a file outside engine/<module>/ that includes that module's internal/ headers.
# cmake -DROOT=DIR [-DEXPECT=N] -P CheckLayers.cmake succeeds when exactly EXPECT (default 0)
# are found.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR [-DEXPECT=N] -P CheckLayers.cmake")
endif()
if(NOT DEFINED EXPECT)
  set(EXPECT 0)
endif()

# The C library's and the system's own headers (POSIX, and glibc's dynamic linker and ELF).
set(posix_headers unistd.h signal.h fcntl.h errno.h poll.h spawn.h dirent.h pthread.h
                  stdlib.h stdio.h string.h time.h limits.h termios.h pwd.h link.h elf.h dlfcn.h)
set(found 0)

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp"
     "${ROOT}/game/*.h" "${ROOT}/game/*.cpp" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
list(SORT files)
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  string(REGEX MATCH "^[a-z]+" layer "${file}")
  string(REGEX MATCH "^engine/[^/]+/" module "${file}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1;\\2" parts
                         "${line}")
    list(GET parts 0 bracket)
    list(GET parts 1 header)
    set(why "")
    if(layer STREQUAL "engine" AND header MATCHES "^(game|app)/")
      set(why "the engine includes the ${CMAKE_MATCH_1}")
    elseif(layer STREQUAL "game" AND header MATCHES "^app/")
      set(why "the game includes the app")
    elseif(NOT layer STREQUAL "engine" AND bracket STREQUAL "<")
      if(NOT (header MATCHES "^[a-z_]+$" OR header MATCHES "^(glm|sys|nlohmann)/"
              OR header IN_LIST posix_headers))
        set(why "a library header above the engine")
      endif()
    endif()
    if(why STREQUAL "" AND header MATCHES "^(engine/[^/]+/)internal/")
      if(NOT module STREQUAL CMAKE_MATCH_1)
        set(why "another module's internal header")
      endif()
    endif()
    if(NOT why STREQUAL "")
      message("${file}: #include ${header}: ${why}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()

if(NOT found EQUAL EXPECT)
  message(FATAL_ERROR "${found} includes cross a layer (expected ${EXPECT})")
endif()
message("${found} includes cross a layer, as expected")
