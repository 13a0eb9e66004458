#include "platform/curlapi.h"
#include "platform/addresssanitizer.h"
#include "platform/lazylibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

int lazyLibraryFallbackAnswer()
{
    return 42;
}

} // namespace

TEST(LazyLibrary, OpensOnceWhicheverThreadsAskAndFindsItsFunctions)
{
    LazyLibrary library("libcurl.so.4");
    constexpr int kThreads = 8;
    std::vector<void *> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&library, &found, i] {
            if (library.load())
                found[static_cast<size_t>(i)] = library.symbol("curl_version");
        });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(found[0], nullptr) << library.error();
    for (void *address : found)
        EXPECT_EQ(address, found[0]);
    EXPECT_TRUE(library.error().empty());
    EXPECT_EQ(library.symbol("tessaline_no_such_function"), nullptr);

    int (*missing)() = nullptr;
    library.bind(missing, "tessaline_no_such_function", &lazyLibraryFallbackAnswer);
    EXPECT_EQ(missing(), 42);
}

TEST(LazyLibrary, AMissingLibrarySaysWhyAndBindsTheFallbacks)
{
    LazyLibrary library("libtessaline-no-such-library.so.0");
    EXPECT_FALSE(library.load());
    EXPECT_FALSE(library.load()); // the first answer stays
    EXPECT_NE(library.error().find("libtessaline-no-such-library.so.0"), std::string::npos)
        << library.error();
    EXPECT_EQ(library.symbol("curl_version"), nullptr);
    int (*function)() = nullptr;
    library.bind(function, "curl_version", &lazyLibraryFallbackAnswer);
    EXPECT_EQ(function(), 42);
}

// A program whose libcurl cannot be opened makes no handle and gets errors, never a crash.
TEST(CurlApi, WithoutTheLibraryEveryCallFails)
{
    LazyLibrary missing("libtessaline-no-such-curl.so.4");
    const CurlApi curl = makeCurlApi(missing);
    EXPECT_EQ(curl.easy_init(), nullptr);
    EXPECT_EQ(curl.multi_init(), nullptr);
    EXPECT_EQ(curl.share_init(), nullptr);
    EXPECT_EQ(curl.url(), nullptr);
    EXPECT_EQ(curl.slist_append(nullptr, "Accept: */*"), nullptr);
    EXPECT_EQ(curl.easy_setopt(nullptr, CURLOPT_URL, "http://127.0.0.1/"), CURLE_FAILED_INIT);
    EXPECT_EQ(curl.easy_setopt(nullptr, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{5}),
              CURLE_FAILED_INIT);
    long status = 0;
    EXPECT_EQ(curl.easy_getinfo(nullptr, CURLINFO_RESPONSE_CODE, &status), CURLE_FAILED_INIT);
    EXPECT_NE(curl.multi_setopt(nullptr, CURLMOPT_MAXCONNECTS, 1L), CURLM_OK);
    EXPECT_NE(curl.multi_add_handle(nullptr, nullptr), CURLM_OK);
    EXPECT_NE(curl.multi_poll(nullptr, nullptr, 0, 10, nullptr), CURLM_OK);
    int left = 0;
    EXPECT_EQ(curl.multi_info_read(nullptr, &left), nullptr);
    EXPECT_NE(curl.share_setopt(nullptr, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS), CURLSHE_OK);
    EXPECT_NE(curl.url_set(nullptr, CURLUPART_URL, "http://127.0.0.1/", 0), CURLUE_OK);
    EXPECT_NE(std::strstr(curl.easy_strerror(CURLE_FAILED_INIT), "libcurl"), nullptr);
    curl.easy_cleanup(nullptr);
    curl.slist_free_all(nullptr);
    curl.multi_cleanup(nullptr);
    curl.share_cleanup(nullptr);
    curl.url_cleanup(nullptr);
    curl.free(nullptr);
}

TEST(CurlApi, TheProgramsTableReachesLibcurl)
{
    const CurlApi &curl = curlApi();
    EXPECT_EQ(&curl, &curlApi());
    EXPECT_EQ(curlLoadError(), "");
    CURL *easy = curl.easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(curl.easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    EXPECT_EQ(curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{5}), CURLE_OK);
    curl.easy_cleanup(easy);
    EXPECT_STREQ(curl.easy_strerror(CURLE_OK), "No error");

    CURLU *parts = curl.url();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(curl.url_set(parts, CURLUPART_URL, "http://user:secret@example.test:8080/a", 0),
              CURLUE_OK);
    char *host = nullptr;
    ASSERT_EQ(curl.url_get(parts, CURLUPART_HOST, &host, 0), CURLUE_OK);
    EXPECT_STREQ(host, "example.test");
    curl.free(host);
    curl.url_cleanup(parts);
}

// Libraries preloaded into the process keep the usual lookup order, so that what they replace
// (an allocator, say) is what the window part's libraries get too.
TEST(LazyLibrary, OwnLibrariesFirstOnlyWithoutPreloadedLibraries)
{
    const char *before = std::getenv("LD_PRELOAD");
    const std::string saved = before != nullptr ? before : "";
    setenv("LD_PRELOAD", "libtessaline-preloaded.so", 1);
    EXPECT_EQ(ownLibrariesFirstFlag(), 0);
    unsetenv("LD_PRELOAD");
    const int unpreloaded = ownLibrariesFirstFlag();
    if (before != nullptr)
        setenv("LD_PRELOAD", saved.c_str(), 1);
#if defined(TESSALINE_ADDRESS_SANITIZER) || defined(TESSALINE_THREAD_SANITIZER)
    EXPECT_EQ(unpreloaded, 0);
#else
    if (access("/etc/ld.so.preload", F_OK) != 0) {
        EXPECT_EQ(unpreloaded, RTLD_DEEPBIND);
    }
#endif
}
