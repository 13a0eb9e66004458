pkg_check_modules(BENCH_TIDY REQUIRED IMPORTED_TARGET tidy)
tessaline_bench(validator_bench LIBS ${CMAKE_DL_LIBS} PkgConfig::BENCH_TIDY Threads::Threads)
add_dependencies(validator_bench vyxvalidatorV150)
target_compile_definitions(validator_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
