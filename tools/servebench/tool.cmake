# skin serve sits on cpp-httplib. Debian's libcpp-httplib-dev ships it as a
# compiled library whose header must see the same feature defines as the
# library was built with (they change class layouts), so take both from its
# pkg-config file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(skincore PUBLIC PkgConfig::HTTPLIB)

# serve_bench: one resource served over loopback, median and p99 (prints only).
add_executable(serve_bench ${CMAKE_SOURCE_DIR}/tests/bench/serve_bench.cpp)
target_link_libraries(serve_bench PRIVATE skincore)
