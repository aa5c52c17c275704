# Cross build for 32-bit ARM Linux with hardware floating point (Debian armhf:
# ARMv7, Raspberry Pi 2 and later with a 32-bit system), tested under
# qemu-user. Needs
#   dpkg --add-architecture armhf && apt-get update
#   apt-get install g++-arm-linux-gnueabihf qemu-user libsqlite3-dev:armhf \
#               libgtest-dev:armhf libstdc++6:armhf
#
#   cmake -S . -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake
#   cmake --build build-armhf -j4 && ctest --test-dir build-armhf -j4
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triplet arm-linux-gnueabihf)
set(cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
