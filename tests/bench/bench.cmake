# serve_bench: skin serve under 50 concurrent clients (keep-alive and new
# connections) and 100 connections at once; prints figures only.
add_executable(serve_bench ${CMAKE_SOURCE_DIR}/tests/bench/serve_bench.cpp)
target_link_libraries(serve_bench PRIVATE skin_serve)
# verify_bench: `skin verify`'s time and peak memory on a module, on the same
# module with every page, script, sheet and image 100 times as long, and on a
# page that loads one 1 MiB script from 100 and from 1,000 tags; prints
# figures only (tests/bench/run.sh runs it).
add_executable(verify_bench ${CMAKE_SOURCE_DIR}/tests/bench/verify_bench.cpp
  ${CMAKE_SOURCE_DIR}/tools/skin/tests/module_builder.cpp)
target_include_directories(verify_bench PRIVATE ${CMAKE_SOURCE_DIR}/tools/skin/tests)
target_link_libraries(verify_bench PRIVATE skin_reading skin_content)
