tessaline_bench(targetlist_bench LIBS batchjob)
