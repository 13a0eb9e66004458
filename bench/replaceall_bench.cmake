find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
tessaline_bench(replaceall_bench LIBS mainwindow windowbench PkgConfig::PCRE2)
