tessaline_bench(messagescopy_bench LIBS model appfakes Qt6::Widgets ${CMAKE_DL_LIBS})
add_dependencies(messagescopy_bench vyxvalidatorV150)
target_compile_definitions(messagescopy_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
