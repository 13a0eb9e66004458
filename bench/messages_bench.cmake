tessaline_bench(messages_bench LIBS model ${CMAKE_DL_LIBS})
add_dependencies(messages_bench vyxvalidatorV150)
target_compile_definitions(messages_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
