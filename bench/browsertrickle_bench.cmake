find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
tessaline_bench(browsertrickle_bench LIBS webengine webserver Qt6::Widgets Qt6::WebEngineWidgets)
