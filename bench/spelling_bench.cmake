tessaline_bench(spelling_bench LIBS mainwindow)
