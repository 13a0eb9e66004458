tessaline_bench(dynamichelp_bench LIBS results)
