# The part every Linux cross build shares: Debian's cross compilers of the
# triplet in `cross_triplet`, the foreign-architecture libraries that
# `dpkg --add-architecture` and `apt-get install libsqlite3-dev:ARCH` put
# under /usr/lib/TRIPLET, and qemu-user to run the tests. The toolchain files
# beside this one set the triplet and the processor and include it.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${cross_triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${cross_triplet}-g++ REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})

# Headers and libraries of the target only: the cross compiler's own tree
# and the multiarch folders of the foreign-architecture packages.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs under qemu-user; the programs the end-to-end
# tests start go through the same emulator (see tests/). The programs load the
# target's libraries from the multiarch folders (libc6:ARCH, libstdc++6:ARCH),
# not from the cross tree with -L: Debian's cross libc lags behind the
# multiarch one that libsqlite3:ARCH brings, and a loader of one with the
# libc of the other hangs in the first thread start.
find_program(VANDREL_QEMU NAMES ${cross_qemu} ${cross_qemu}-static)
if(VANDREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANDREL_QEMU})
endif()
