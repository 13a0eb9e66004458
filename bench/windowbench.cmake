# What the benchmarks that drive the main window share.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(windowbench STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/windowbench.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/windowbench.h)
target_include_directories(windowbench PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(windowbench PUBLIC mainwindow Qt6::Widgets)
