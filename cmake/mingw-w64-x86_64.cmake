# Cross build for 64-bit Windows: clang for the MinGW-w64 target, with the C++
# library, headers and runtime of Debian's MinGW-w64 GCC (g++-mingw-w64-x86-64-posix)
# and clang's linker, lld:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVORNAXEL_HOST_TOOLS=build/release
# Clang, not that GCC, compiles: the GCC emulates thread_local with a library
# call on every access, clang uses the thread's own TLS block as on Windows'
# own compilers, and the search reads its per-thread state all the time.
# The -posix GCC's library, not the -win32 one's: only it has std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORNAXEL_MINGW_TARGET x86_64-w64-mingw32)
set(VORNAXEL_MINGW_GCC_DIR /usr/lib/gcc/${VORNAXEL_MINGW_TARGET}/12-posix
    CACHE PATH "The MinGW-w64 GCC's library folder (its libstdc++ and headers)")
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${VORNAXEL_MINGW_TARGET})
# Clang does not find Debian's GCC folder (named 12-posix) by itself.
set(VORNAXEL_MINGW_CXX_HEADERS ${VORNAXEL_MINGW_GCC_DIR}/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib++-isystem ${VORNAXEL_MINGW_CXX_HEADERS} -stdlib++-isystem ${VORNAXEL_MINGW_CXX_HEADERS}/${VORNAXEL_MINGW_TARGET} -stdlib++-isystem ${VORNAXEL_MINGW_CXX_HEADERS}/backward")
# lld reads clang's link-time optimisation objects, GNU ld does not. The posix
# libstdc++ calls winpthreads, which the clang driver does not add itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${VORNAXEL_MINGW_GCC_DIR}")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-lpthread")
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${VORNAXEL_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
