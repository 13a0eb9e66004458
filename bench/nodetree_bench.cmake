tessaline_bench(nodetree_bench LIBS foundation)
