tessaline_bench(loadsave_bench LIBS model)
