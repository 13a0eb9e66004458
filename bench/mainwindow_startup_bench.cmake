find_package(Qt6 REQUIRED COMPONENTS Widgets)
tessaline_bench(mainwindow_startup_bench LIBS Qt6::Widgets ${QSCINTILLA_LIBRARY})
# It starts the real program, which finds the stand-in library beside it.
add_dependencies(mainwindow_startup_bench tessaline vyxvalidatorV150)
