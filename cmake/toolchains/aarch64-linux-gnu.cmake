# 64-bit ARM (Android's arm64-v8a) with Debian's cross compiler and the :arm64 -dev packages;
# tests run under qemu-user with the cross sysroot (scripts/setup.sh installs all three).
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(KW_CROSS_TRIPLE aarch64-linux-gnu)
set(KW_CROSS_QEMU qemu-aarch64)
set(KW_TEST_LABEL arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
