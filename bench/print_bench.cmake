tessaline_bench(print_bench LIBS editor)
