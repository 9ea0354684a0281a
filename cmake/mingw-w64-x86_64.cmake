# Cross build for 64-bit Windows with the distribution's MinGW-w64 compiler
# (the posix thread model, which std::thread needs). `make windows` uses it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QD6_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QD6_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QD6_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QD6_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QD6_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
