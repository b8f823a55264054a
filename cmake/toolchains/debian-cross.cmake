# What both ARM toolchain files share: Debian's multiarch layout, where the target's libraries
# live in /usr/lib/TRIPLE beside the build machine's and its headers in /usr/include.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KW_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KW_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KW_CROSS_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KW_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
# Test programs, gtest's discovery and the runner of the sim tests run through this. The sysroot
# is the multiarch root, whose loader and C library come from one package (libc6:arm64 or
# :armhf). Not /usr/TRIPLE: its loader is the cross toolchain's own build of the C library, yet
# it finds the multiarch libc.so.6 first, and a loader and C library of two builds hang or crash
# in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KW_CROSS_QEMU} -L /)
