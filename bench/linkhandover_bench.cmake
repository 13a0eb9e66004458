tessaline_bench(linkhandover_bench LIBS results ${CMAKE_DL_LIBS})
add_dependencies(linkhandover_bench vyxvalidatorV150)
target_compile_definitions(linkhandover_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
