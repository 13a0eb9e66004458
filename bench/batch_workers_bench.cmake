tessaline_bench(batch_workers_bench LIBS batchjob)
add_dependencies(batch_workers_bench tessaline vyxvalidatorV150)
target_compile_definitions(batch_workers_bench PRIVATE
    CORPUS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/make_batch_corpus.py")
