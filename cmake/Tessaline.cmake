# Shared build rules: one library target per source folder, one GoogleTest
# executable per test folder.

find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# Adds every subfolder that has a CMakeLists.txt; target links resolve at
# generate time, so the order does not matter.
function(tessaline_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# tessaline_library(<name> [RECURSE] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Builds the static library <name> from every .cpp in the current folder, and with RECURSE
# in its subfolders too.
function(tessaline_library name)
    cmake_parse_arguments(ARG "RECURSE" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    set(glob GLOB)
    if(ARG_RECURSE)
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    # A folder's main.cpp belongs to its program, not to its library.
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    # Under Ninja, AUTOMOC runs again only when a file it read before changed, so a header
    # added to the folder got no moc until something else changed. The folder's file list, as
    # a header of the target rewritten only when the list changes, is a file it reads.
    set(file_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.h)
    string(REPLACE ";" "\n// " listed "${sources};${headers}")
    file(CONFIGURE OUTPUT ${file_list} CONTENT "// ${listed}\n")
    target_sources(${name} PRIVATE ${file_list})
endfunction()

# The suites whose code under test starts threads of its own: `make tsan` builds this target
# with ThreadSanitizer and runs the tests labelled "threads".
add_custom_target(threaded_tests)

# How a test program's own sources compile.
function(tessaline_test_program_options target)
    set_target_properties(${target} PROPERTIES TESSALINE_TEST_PROGRAM ON)
    if(TESSALINE_ASAN OR TESSALINE_TSAN)
        # Under the sanitizers a test program's own code is not optimized: that is up to half
        # of its compile time and speeds up nothing that matters; the code under test keeps -O1.
        target_compile_options(${target} PRIVATE -O0)
    endif()
endfunction()

# tessaline_tests(<name> [RECURSE] [THREADS] LIBS ... [PARTS <part> <filter> ...]
#                  [LEAVE_OUT <test pattern> ...] [LEAVE_OUT_SOURCES <file> ...])
# Builds <name> from every .cpp in the current folder (and with RECURSE its subfolders) and
# registers it with ctest. THREADS puts it among the suites run under ThreadSanitizer. PARTS
# registers it as several ctest entries, <name>.<part> running the tests its GoogleTest filter
# takes ("Suite.*:Other.*") and <name>.rest all others, so that each part stays well within
# its time limit and ctest runs the parts side by side. LEAVE_OUT names tests no part runs;
# LEAVE_OUT_SOURCES (from the folder) are test files not even compiled, none of their tests run.
function(tessaline_tests name)
    cmake_parse_arguments(ARG "RECURSE;THREADS" "" "LIBS;PARTS;LEAVE_OUT;LEAVE_OUT_SOURCES"
                          ${ARGN})
    set(glob GLOB)
    if(ARG_RECURSE)
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(source IN LISTS ARG_LEAVE_OUT_SOURCES)
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
            message(FATAL_ERROR "${name} leaves out ${source}, which is not in its folder")
        endif()
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endforeach()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main
                          GTest::gmock Threads::Threads)
    tessaline_test_program_options(${name})
    set(left_out)
    if(ARG_LEAVE_OUT)
        string(JOIN : left_out ${ARG_LEAVE_OUT})
        set(left_out "-${left_out}")
    endif()
    set(tests)
    if(ARG_PARTS)
        set(taken)
        set(parts ${ARG_PARTS})
        while(parts)
            list(POP_FRONT parts part filter)
            add_test(NAME ${name}.${part} COMMAND ${name} "--gtest_filter=${filter}${left_out}")
            list(APPEND tests ${name}.${part})
            list(APPEND taken ${filter})
        endwhile()
        list(APPEND taken ${ARG_LEAVE_OUT})
        string(JOIN : taken ${taken})
        add_test(NAME ${name}.rest COMMAND ${name} "--gtest_filter=*-${taken}")
        list(APPEND tests ${name}.rest)
    else()
        set(filter)
        if(left_out)
            set(filter "--gtest_filter=*${left_out}")
        endif()
        add_test(NAME ${name} COMMAND ${name} ${filter})
        set(tests ${name})
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen")
    if(TESSALINE_ASAN)
        # Leaks inside system libraries (the X connection's D-Bus) are not ours to mend.
        list(APPEND environment "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    endif()
    if(TESSALINE_TSAN)
        # A race fails the test that found it, not only a line in its output.
        list(APPEND environment
             "TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
    endif()
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
    if(ARG_THREADS)
        set_tests_properties(${tests} PROPERTIES LABELS threads)
        add_dependencies(threaded_tests ${name})
    endif()
endfunction()

# tessaline_test_paths(<target> <NAME> <value> ...)
# Gives the test program's sources the build's absolute paths as macros in "testpaths.h",
# read only by the files that include it. As compile definitions they would sit on every
# command line of the target, and no compile could be shared through the compiler cache
# between two checkouts of the tree.
function(tessaline_test_paths target)
    set(content "#pragma once\n")
    set(rest ${ARGN})
    while(rest)
        list(POP_FRONT rest key value)
        string(APPEND content "#define ${key} \"${value}\"\n")
    endwhile()
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/testpaths.h CONTENT "${content}")
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# Qt's test module stamps every compile of a program that links it with that program's
# source and build folders, for QFINDTESTDATA, which our tests do not use.
function(tessaline_drop_qt_testcase_dirs)
    if(TARGET Qt6::Test)
        get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
        if(defs)
            list(FILTER defs EXCLUDE REGEX "QT_TESTCASE_(SOURCE|BUILD)DIR")
            set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
        endif()
    endif()
endfunction()

# Every target defined under the source tree, in <out>.
function(tessaline_all_targets out)
    set(found)
    set(folders ${CMAKE_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND found ${targets})
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sources listed in cmake/separate-sources.txt (paths from the source root) compile on their
# own in unity builds: their file-local names clash with those of another source of their
# target. A clash shows in a sanitizer or fuzz build as a redefinition error; list the later
# file there (or give the helper a distinct name).
function(tessaline_separate_listed_sources)
    set(list_file ${CMAKE_SOURCE_DIR}/cmake/separate-sources.txt)
    file(STRINGS ${list_file} listed REGEX "^[^#]")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    list(TRANSFORM listed STRIP)
    list(TRANSFORM listed PREPEND ${CMAKE_SOURCE_DIR}/)
    tessaline_all_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(NOT sources)
            continue()
        endif()
        get_target_property(folder ${target} SOURCE_DIR)
        set(separate "")
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
            if(source IN_LIST listed)
                list(APPEND separate ${source})
            endif()
        endforeach()
        if(separate)
            set_source_files_properties(${separate} TARGET_DIRECTORY ${target}
                                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# The libraries whose headers <target> compiles with: its own links and, through them, what
# each library passes on to those that link it.
function(tessaline_linked_libraries target out)
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen)
    while(pending)
        list(POP_FRONT pending library)
        if(library IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${library})
        # Imported targets (Qt's) are known only in the folders that found them.
        if(NOT TARGET ${library})
            continue()
        endif()
        get_target_property(passed ${library} INTERFACE_LINK_LIBRARIES)
        if(passed)
            # What a static library links privately ($<LINK_ONLY:...>) gives it no headers.
            list(FILTER passed EXCLUDE REGEX "^\\$<")
            list(APPEND pending ${passed})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The headers most sources of a kind include, precompiled once per kind: the standard library
# for all, GoogleTest for the test programs, Qt's core and widgets for those built on them.
set(TESSALINE_PCH_STANDARD <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>)
set(TESSALINE_PCH_TESTS <gtest/gtest.h>)
set(TESSALINE_PCH_WIDGETS <QAction> <QApplication> <QByteArray> <QCheckBox> <QComboBox>
    <QCoreApplication> <QDialog> <QDir> <QDockWidget> <QFile> <QFileInfo> <QLabel> <QLineEdit>
    <QMenu> <QObject> <QPointer> <QPushButton> <QString> <QStringList> <QTabBar> <QTabWidget>
    <QTimer> <QTreeView> <QUrl> <QVBoxLayout> <QWidget>)

# In the sanitizer and fuzz builds, compiled from scratch, reading the Qt, test and standard
# headers is most of a compile. Each kind of target (libraries, test programs or other programs, on
# Qt's widgets or not, with hidden symbols or not) reads them once, in a precompiled header made
# by a target of its own with the fewest definitions, and every target of the kind reuses it. A
# target of one source gains nothing from it and goes without.
function(tessaline_precompile_headers)
    tessaline_all_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        if(count LESS 2)
            continue()
        endif()
        # A program's sources compile as position independent for a program, a library's
        # for a library.
        set(kind library)
        get_target_property(test_program ${target} TESSALINE_TEST_PROGRAM)
        if(test_program)
            set(kind tests)
        elseif(type STREQUAL "EXECUTABLE")
            set(kind program)
        endif()
        tessaline_linked_libraries(${target} libraries)
        if(Qt6::Widgets IN_LIST libraries)
            string(APPEND kind _widgets)
        endif()
        get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
        if(visibility STREQUAL "hidden")
            string(APPEND kind _hidden)
        endif()
        tessaline_kind_header(${kind})
        target_precompile_headers(${target} REUSE_FROM tessaline_pch_${kind})
    endforeach()
endfunction()

# The target that makes the precompiled header of <kind> (see above), made on first use.
function(tessaline_kind_header kind)
    set(owner tessaline_pch_${kind})
    if(TARGET ${owner})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/precompiled/${kind}.cpp)
    if(kind MATCHES "^library")
        file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own compile.\n")
        add_library(${owner} STATIC EXCLUDE_FROM_ALL ${source})
    else()
        file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
        add_executable(${owner} EXCLUDE_FROM_ALL ${source})
    endif()
    set(headers ${TESSALINE_PCH_STANDARD})
    if(kind MATCHES "^tests")
        list(APPEND headers ${TESSALINE_PCH_TESTS})
        target_link_libraries(${owner} PRIVATE GTest::gtest)
        tessaline_test_program_options(${owner})
    endif()
    if(kind MATCHES "_widgets$")
        list(APPEND headers ${TESSALINE_PCH_WIDGETS})
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        target_link_libraries(${owner} PRIVATE Qt6::Widgets)
    endif()
    if(kind MATCHES "_hidden$")
        set_target_properties(${owner} PROPERTIES CXX_VISIBILITY_PRESET hidden
                              VISIBILITY_INLINES_HIDDEN ON)
    endif()
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()
