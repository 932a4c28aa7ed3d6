# serve_bench: skin serve under 50 concurrent clients (keep-alive and new
# connections) and 100 connections at once; prints figures only.
add_executable(serve_bench ${CMAKE_SOURCE_DIR}/tests/bench/serve_bench.cpp)
target_link_libraries(serve_bench PRIVATE skin_serve)
