# 32-bit ARM (Android's armeabi-v7a: 32-bit long and pointers, unsigned char) with Debian's
# cross compiler and the :armhf -dev packages; tests run under qemu-user with the cross sysroot.
#   cmake -S . -B build-armhf -G Ninja --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(KW_CROSS_TRIPLE arm-linux-gnueabihf)
set(KW_CROSS_QEMU qemu-arm)
set(KW_TEST_LABEL armhf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# GCC notes on every std::map iterator passed by value that its calling convention changed in
# GCC 7.1; everything here is built by one compiler, so the notes say nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
