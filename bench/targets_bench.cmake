tessaline_bench(targets_bench LIBS batchjob)
