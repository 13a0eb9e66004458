tessaline_bench(validator_recall_bench LIBS ${CMAKE_DL_LIBS})
add_dependencies(validator_recall_bench vyxvalidatorV150)
target_compile_definitions(validator_recall_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
