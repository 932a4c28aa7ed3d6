# serve_bench: one resource served over loopback, median and p99 (prints only).
add_executable(serve_bench ${CMAKE_SOURCE_DIR}/tests/bench/serve_bench.cpp)
target_link_libraries(serve_bench PRIVATE skin_serve)
