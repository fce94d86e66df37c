# Shared settings of the mingw-w64 cross builds. TY_MINGW_TRIPLE is set by the including file.
set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model: GoogleTest needs std::mutex.
set(CMAKE_C_COMPILER ${TY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TY_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One self-contained executable: no libgcc, libstdc++ or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# ctest runs the cross-built tests inside the project's private Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
