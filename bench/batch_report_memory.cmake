tessaline_bench(batch_report_memory_bench LIBS batchjob)
add_dependencies(batch_report_memory_bench tessaline vyxvalidatorV150)
target_compile_definitions(batch_report_memory_bench PRIVATE
    CORPUS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/make_batch_corpus.py")
