# Cross build of the module for 64-bit Windows the MSVC way, with Debian's
# LLVM packages (clang, lld, llvm): clang-cl compiles, llvm-rc compiles the
# resource script (preprocessing it with clang), lld-link links. No Windows
# SDK and no C run-time are needed: the module's own entry point
# (dllmain.cpp) includes no header and imports nothing (VDSKIN_NO_CRT).
#
#   cmake -S module -B build/clangcl -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/clang-cl.cmake ...
#
# LLVM_VERSION picks the versioned tools (clang-cl-14 ...) when the
# unversioned names are not installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LLVM_VERSION "" CACHE STRING "Suffix of the LLVM tools, e.g. 14 for clang-cl-14")
find_program(LLVM_BIN_CLANG_CL NAMES clang-cl clang-cl-${LLVM_VERSION} clang-cl-16 clang-cl-15 clang-cl-14
             PATHS /usr/lib/llvm-16/bin /usr/lib/llvm-15/bin /usr/lib/llvm-14/bin REQUIRED)
get_filename_component(llvm_bin "${LLVM_BIN_CLANG_CL}" REALPATH)
get_filename_component(llvm_bin "${llvm_bin}" DIRECTORY)

set(CMAKE_C_COMPILER "${LLVM_BIN_CLANG_CL}")
set(CMAKE_CXX_COMPILER "${LLVM_BIN_CLANG_CL}")
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
find_program(CMAKE_LINKER NAMES lld-link HINTS "${llvm_bin}" REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc HINTS "${llvm_bin}" REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib HINTS "${llvm_bin}" REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt HINTS "${llvm_bin}")

# Without a Windows SDK no test program links; check the compilers by
# building a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(VDSKIN_NO_CRT ON CACHE BOOL "Own entry point, no C run-time, nothing imported")
