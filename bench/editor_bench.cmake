tessaline_bench(editor_bench LIBS editor)
