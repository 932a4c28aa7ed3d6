# gifgen: draws the GIF images of the locale folders. Its output is committed,
# so the module build does not need it; it is built when giflib and FreeType
# are there, and CTest checks that it still reproduces the committed images.
#
#   cmake --build <dir> --target images    redraws every image into the source tree
find_package(GIF)
find_package(Freetype)
if(GIF_FOUND AND FREETYPE_FOUND)
  add_library(gifgen_draw STATIC
    ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/looks.cpp)
  target_include_directories(gifgen_draw PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  # The one table of image names and sizes is the skin library's inventory.
  target_link_libraries(gifgen_draw PUBLIC skin_content GIF::GIF Freetype::Freetype)

  add_executable(gifgen ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(gifgen PRIVATE gifgen_draw)

  add_executable(gifgen_tests ${CMAKE_CURRENT_LIST_DIR}/canvas_test.cpp)
  target_link_libraries(gifgen_tests PRIVATE gifgen_draw GTest::gtest GTest::gtest_main)
  gtest_discover_tests(gifgen_tests DISCOVERY_TIMEOUT 60)

  add_custom_target(images
    COMMAND gifgen ${CMAKE_SOURCE_DIR}
    COMMENT "Drawing the images of the locale folders")

  # Exit code 3: a caption font is not installed; the other images matched.
  add_test(NAME gifgen.reproduces_committed_images
           COMMAND gifgen --check ${CMAKE_SOURCE_DIR})
  set_tests_properties(gifgen.reproduces_committed_images PROPERTIES SKIP_RETURN_CODE 3)
else()
  message(STATUS "gifgen not built: it needs libgif-dev and libfreetype-dev")
endif()
