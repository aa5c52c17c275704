# Cross build for 64-bit ARM Linux (Debian arm64: Raspberry Pi 3 and later
# with a 64-bit system), tested under qemu-user. Needs
#   dpkg --add-architecture arm64 && apt-get update
#   apt-get install g++-aarch64-linux-gnu qemu-user libsqlite3-dev:arm64 \
#               libgtest-dev:arm64 libstdc++6:arm64
#
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64 -j4 && ctest --test-dir build-arm64 -j4
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triplet aarch64-linux-gnu)
set(cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
