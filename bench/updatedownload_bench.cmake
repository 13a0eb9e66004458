find_package(OpenSSL REQUIRED)
tessaline_bench(updatedownload_bench LIBS model app OpenSSL::SSL OpenSSL::Crypto)
