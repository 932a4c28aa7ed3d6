# libFuzzer targets of the skin library, built only in a sanitizer tree:
#
#   cmake -S . -B build/asan -DSKIN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
#         -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link ..."
#
# scripts/sanitize.sh configures that tree. The whole project there carries
# the sanitizers and the coverage hooks (fuzzer-no-link), so one compile of
# the library serves both the fuzz targets and the sanitized test suite;
# only the fuzz targets link libFuzzer's driver.
#
# The targets link whatever skin_tests links apart from GoogleTest, so they
# follow the library however it is split into parts.
option(SKIN_FUZZ "Build the libFuzzer targets (clang, sanitizer tree only)" OFF)
if(NOT SKIN_FUZZ)
  return()
endif()

get_target_property(_skin_fuzz_libs skin_tests LINK_LIBRARIES)
list(FILTER _skin_fuzz_libs EXCLUDE REGEX "^GTest::|gtest")

set(_skin_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})

# The in-memory module builder of the tests makes the serve target's module
# and the generated seeds.
add_library(skin_fuzz_builder OBJECT ${CMAKE_SOURCE_DIR}/tools/skin/tests/module_builder.cpp)
target_include_directories(skin_fuzz_builder PUBLIC ${CMAKE_SOURCE_DIR}/tools/skin/include
                                                   ${CMAKE_SOURCE_DIR}/tools/skin/tests)

file(GLOB _skin_fuzz_targets CONFIGURE_DEPENDS ${_skin_fuzz_dir}/fuzz_*.cpp)
set(SKIN_FUZZ_TARGETS "")
foreach(src ${_skin_fuzz_targets})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE skin_fuzz_builder ${_skin_fuzz_libs})
  target_compile_definitions(${name} PRIVATE SKIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  list(APPEND SKIN_FUZZ_TARGETS ${name})
endforeach()
add_custom_target(fuzz_targets DEPENDS ${SKIN_FUZZ_TARGETS})

# Writes the generated seeds (small broken and whole modules, version
# records) into a folder given on its command line.
add_executable(fuzz_seedgen ${_skin_fuzz_dir}/seedgen.cpp)
target_link_libraries(fuzz_seedgen PRIVATE skin_fuzz_builder ${_skin_fuzz_libs})
target_compile_definitions(fuzz_seedgen PRIVATE SKIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
