tessaline_bench(linkstore_bench LIBS model ${CMAKE_DL_LIBS})
add_dependencies(linkstore_bench vyxvalidatorV150)
target_compile_definitions(linkstore_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
