# Cross-compiling for Windows x86-64 with MinGW-w64 (the posix thread model: the win32 one has no
# std::thread or std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRISEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRISEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRISEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRISEL_MINGW_TRIPLE}-windres)
# Libraries and headers come from MinGW and from the prefixes given in CMAKE_PREFIX_PATH (the
# cached libcurl/libzip build), never from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BRISEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs run without the MinGW runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
