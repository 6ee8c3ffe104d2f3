# SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
# SPDX-License-Identifier: MIT

# Shared by the mingw-w64 toolchain files: set KIV_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR, then include this. The posix thread model gives
# std::mutex and std::thread, which the registry and its tests use. With wine
# installed, CTest runs the programs under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KIV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KIV_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KIV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(KIV_WINE wine)
if(KIV_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KIV_WINE})
endif()
