tessaline_bench(linkcheck_bench LIBS ${CMAKE_DL_LIBS})
add_dependencies(linkcheck_bench vyxvalidatorV150)
target_compile_definitions(linkcheck_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
