tessaline_bench(script_fib_bench LIBS script)
tessaline_bench(script_strings_bench LIBS script)
tessaline_bench(script_loop_bench LIBS script)
tessaline_bench(script_load_bench LIBS script)
