tessaline_bench(validator_bench LIBS ${CMAKE_DL_LIBS})
add_dependencies(validator_bench vyxvalidatorV150)
target_compile_definitions(validator_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
