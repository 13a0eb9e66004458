pkg_check_modules(ATTRIBUTES_BENCH_TIDY REQUIRED IMPORTED_TARGET tidy)
tessaline_bench(validator_attributes_bench LIBS platform ${CMAKE_DL_LIBS}
                PkgConfig::ATTRIBUTES_BENCH_TIDY)
add_dependencies(validator_attributes_bench vyxvalidatorV150)
target_compile_definitions(validator_attributes_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
