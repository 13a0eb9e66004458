tessaline_bench(resulttabs_bench LIBS results)
