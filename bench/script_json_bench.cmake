tessaline_bench(script_json_bench LIBS script)
