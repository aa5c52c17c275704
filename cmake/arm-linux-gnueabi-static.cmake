# Cross build for every 32-bit Raspberry Pi, the ARMv6 ones (Pi Zero, Zero W,
# Pi 1) included: the programs of the armhf package. Debian's armhf code is
# ARMv7 (Thumb-2, VFPv3), its loader and libraries too, and an ARMv6 Pi dies
# on the first such instruction. Debian's armel compilers and libraries make
# ARMv5TE code, which every ARMv6 and later processor runs; linked statically,
# the programs load no library of the system they run on, so they run on
# Debian armhf and Raspberry Pi OS alike. (A static PIE would keep address
# randomization, but Debian's armel cross libc has no start file for one.)
# The tests run under qemu-arm emulating the Pi 1's ARM1176, which stops at
# any newer instruction. Needs
#   apt-get install g++-arm-linux-gnueabi qemu-user libgtest-dev:armel
# and the static libsqlite3.a and libz.a of armel: from libsqlite3-dev:armel
# and zlib1g-dev:armel when they are installed, or from a folder in which
# those packages were unpacked (dpkg-deb -x), named by VANDREL_ARMEL_ROOT:
#
#   cmake -S . -B build-armv6 --toolchain cmake/arm-linux-gnueabi-static.cmake \
#     -DVANDREL_ARMEL_ROOT=/tmp/armel-root -DCMAKE_BUILD_TYPE=Release
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(cross_triplet arm-linux-gnueabi)
set(cross_qemu qemu-arm)
set(VANDREL_ARMEL_ROOT "" CACHE PATH "a folder with the armel library packages unpacked")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANDREL_ARMEL_ROOT)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# The package build names the compilers on the command line: these win.
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
if(VANDREL_ARMEL_ROOT)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VANDREL_ARMEL_ROOT})
endif()
# Static libraries only, and every program linked statically.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The program's own code is made for the Pi 1's processor itself, ARMv6KZ
# with VFPv2, in the calling convention of the armel libraries (softfp):
# floating point in the VFP unit, and the 64-bit atomic operations as
# LDREXD/STREXD in place of libatomic, whose ARMv7 variants a static
# program would carry along.
set(CMAKE_C_FLAGS_INIT "-march=armv6kz+fp -mfloat-abi=softfp -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6kz+fp -mfloat-abi=softfp -marm")
if(VANDREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANDREL_QEMU} -cpu arm1176)
endif()
