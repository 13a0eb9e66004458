find_package(OpenSSL REQUIRED)
tessaline_bench(updatedownload_bench LIBS model app OpenSSL::SSL OpenSSL::Crypto)
target_include_directories(updatedownload_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
