# The browser build (emscripten): the libraries come from the prefix that scripts/web/deps.sh
# builds from Debian's source packages (DEADGAZE_WEB_PREFIX); the header-only ones are copied
# there too. This file makes them look to the modules as the system's packages do on the
# desktop: pkg-config files, find_package results and the same imported targets.
if(NOT DEADGAZE_WEB_PREFIX)
  message(FATAL_ERROR "the web build needs -DDEADGAZE_WEB_PREFIX=<folder from scripts/web/deps.sh>")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${DEADGAZE_WEB_PREFIX}")
set(CMAKE_PREFIX_PATH "/")

# pkg-config sees the prefix's own files and an stb file written here (Debian's names the
# system's folders).
set(web_pc "${PROJECT_BINARY_DIR}/web-pkgconfig")
file(MAKE_DIRECTORY "${web_pc}")
file(WRITE "${web_pc}/stb.pc"
  "Name: stb\nDescription: stb single-file libraries\nVersion: 0\nCflags: -I${DEADGAZE_WEB_PREFIX}/include/stb\n")
file(WRITE "${web_pc}/zlib.pc"
  "Name: zlib\nDescription: zlib\nVersion: 1.2.13\nLibs: ${DEADGAZE_WEB_PREFIX}/lib/libz.a\nCflags: -I${DEADGAZE_WEB_PREFIX}/include\n")
set(ENV{PKG_CONFIG_LIBDIR} "${web_pc}:${DEADGAZE_WEB_PREFIX}/lib/pkgconfig:${DEADGAZE_WEB_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${DEADGAZE_WEB_PREFIX}/include")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${DEADGAZE_WEB_PREFIX}/include")
target_compile_definitions(glm::glm INTERFACE GLM_FORCE_PURE)

# OpenAL is emscripten's own, on Web Audio.
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
target_link_options(OpenAL::OpenAL INTERFACE -lopenal)

# SDL2: the prefix's static library; its video driver draws into the page's canvas.
add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 INTERFACE "${DEADGAZE_WEB_PREFIX}/include/SDL2")
target_link_libraries(SDL2::SDL2 INTERFACE "${DEADGAZE_WEB_PREFIX}/lib/libSDL2.a")

# Every object shares the page's threads (shared memory), throws C++ exceptions and keeps the
# coroutines' tail calls. Those (musttail, passing only a coroutine's frame) are the only tail
# calls: emscripten's clang 14 turns an ordinary call in tail position that passes a struct by
# value into a return_call with a pointer to the copy in the caller's frame, which is freed by
# then, so the callee reads whatever its own locals put there (a terrain's height sampled at
# the terrain's corner instead of the point asked for).
add_compile_options(-pthread -fexceptions -mtail-call -fno-optimize-sibling-calls)
add_link_options(-pthread -fexceptions -mtail-call)
# libc++ 13 keeps the coroutine support in <experimental/coroutine>.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/cmake/web-include")

# What the desktop gets from shared libraries' own dependencies: stb's compiled functions, and
# the Ogg and Vorbis libraries under libvorbisfile.
add_library(deadgaze_web_stb STATIC "${PROJECT_SOURCE_DIR}/cmake/web/stb.c")
target_include_directories(deadgaze_web_stb PRIVATE "${DEADGAZE_WEB_PREFIX}/include/stb")
target_compile_options(deadgaze_web_stb PRIVATE -w)
add_library(deadgaze_web_libs INTERFACE)
target_link_libraries(deadgaze_web_libs INTERFACE deadgaze_web_stb
  "${DEADGAZE_WEB_PREFIX}/lib/libvorbisfile.a" "${DEADGAZE_WEB_PREFIX}/lib/libvorbis.a"
  "${DEADGAZE_WEB_PREFIX}/lib/libogg.a")
