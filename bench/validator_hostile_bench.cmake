pkg_check_modules(HOSTILE_BENCH_TIDY REQUIRED IMPORTED_TARGET tidy)
tessaline_bench(validator_hostile_bench LIBS platform ${CMAKE_DL_LIBS} PkgConfig::HOSTILE_BENCH_TIDY
                Threads::Threads)
add_dependencies(validator_hostile_bench vyxvalidatorV150)
target_compile_definitions(validator_hostile_bench PRIVATE
    VYX_LIBRARY_PATH="$<TARGET_FILE:vyxvalidatorV150>")
