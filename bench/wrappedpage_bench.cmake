tessaline_bench(wrappedpage_bench LIBS editor)
