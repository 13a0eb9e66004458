find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
tessaline_bench(browserpreview_site_bench LIBS results mainwindow webengine Qt6::Widgets
                Qt6::WebEngineWidgets)
# The main window loads the stand-in library from beside the program.
add_dependencies(browserpreview_site_bench vyxvalidatorV150)
