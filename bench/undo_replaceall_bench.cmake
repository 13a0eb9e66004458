find_package(Qt6 REQUIRED COMPONENTS Widgets)
tessaline_bench(undo_replaceall_bench LIBS mainwindow windowbench Qt6::Widgets)
# The main window loads the stand-in library from beside the program.
add_dependencies(undo_replaceall_bench vyxvalidatorV150)
