find_package(Qt6 REQUIRED COMPONENTS Widgets)
tessaline_bench(replaceall_window_bench LIBS mainwindow windowbench Qt6::Widgets)
# The main window loads the stand-in library from beside the program.
add_dependencies(replaceall_window_bench vyxvalidatorV150)
