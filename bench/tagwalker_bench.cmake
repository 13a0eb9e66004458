tessaline_bench(tagwalker_bench LIBS model)
