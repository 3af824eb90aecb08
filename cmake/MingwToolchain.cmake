# Cross-compiles the Windows build with Debian's mingw-w64 (64-bit, POSIX threads). The
# runtime is linked statically, so the programs need only the system's own libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RUDOZ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RUDOZ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUDOZ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RUDOZ_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RUDOZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
