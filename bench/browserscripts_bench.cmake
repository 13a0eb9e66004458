find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
tessaline_bench(browserscripts_bench LIBS webengine Qt6::Widgets Qt6::WebEngineWidgets)
