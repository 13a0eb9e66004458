#include "platform/curlapi.h"

#include "platform/lazylibrary.h"

#include <type_traits>

namespace {

// The result of a call made without the library.
template <typename Result>
Result failedCurlResult()
{
    // Chosen at compile time from the result type. The last branch depends on Result, so it stops
    // the build only when a function with a result not listed here is bound.
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else if constexpr (std::is_same_v<Result, CURLcode>)
        return CURLE_FAILED_INIT;
    else if constexpr (std::is_same_v<Result, CURLMcode>)
        return CURLM_OUT_OF_MEMORY;
    else if constexpr (std::is_same_v<Result, CURLSHcode>)
        return CURLSHE_NOMEM;
    else if constexpr (std::is_same_v<Result, CURLUcode>)
        return CURLUE_OUT_OF_MEMORY;
    else
        static_assert(std::is_void_v<Result>, "no failure value for this result");
}

template <typename Function>
struct FailingCurlCall;

template <typename Result, typename... Arguments>
struct FailingCurlCall<Result (*)(Arguments...)>
{
    static Result call(Arguments...) { return failedCurlResult<Result>(); }
};

// Functions such as curl_easy_setopt end in C variable arguments, which make a different function
// type that the specialisation above does not match.
template <typename Result, typename... Arguments>
struct FailingCurlCall<Result (*)(Arguments..., ...)>
{
    static Result call(Arguments..., ...) { return failedCurlResult<Result>(); }
};

const char *missingLibraryText(CURLcode)
{
    return "the network library (libcurl) could not be loaded";
}

LazyLibrary &curlLibrary()
{
    static_assert(LIBCURL_VERSION_MAJOR >= 7, "libcurl.so.4 is the library of curl 7 and 8");
    static LazyLibrary library("libcurl.so.4");
    return library;
}

template <typename Function>
void bindCurl(const LazyLibrary &library, Function &function, const char *name)
{
    library.bind(function, name, &FailingCurlCall<Function>::call);
}

} // namespace

CurlApi makeCurlApi(LazyLibrary &library)
{
    CurlApi api{};
    const bool loaded = library.load();
    bindCurl(library, api.easy_init, "curl_easy_init");
    bindCurl(library, api.easy_cleanup, "curl_easy_cleanup");
    bindCurl(library, api.easy_setopt, "curl_easy_setopt");
    bindCurl(library, api.easy_getinfo, "curl_easy_getinfo");
    library.bind(api.easy_strerror, "curl_easy_strerror", &missingLibraryText);
    bindCurl(library, api.slist_append, "curl_slist_append");
    bindCurl(library, api.slist_free_all, "curl_slist_free_all");
    bindCurl(library, api.share_init, "curl_share_init");
    bindCurl(library, api.share_cleanup, "curl_share_cleanup");
    bindCurl(library, api.share_setopt, "curl_share_setopt");
    bindCurl(library, api.multi_init, "curl_multi_init");
    bindCurl(library, api.multi_cleanup, "curl_multi_cleanup");
    bindCurl(library, api.multi_setopt, "curl_multi_setopt");
    bindCurl(library, api.multi_add_handle, "curl_multi_add_handle");
    bindCurl(library, api.multi_remove_handle, "curl_multi_remove_handle");
    bindCurl(library, api.multi_perform, "curl_multi_perform");
    bindCurl(library, api.multi_poll, "curl_multi_poll");
    bindCurl(library, api.multi_wakeup, "curl_multi_wakeup");
    bindCurl(library, api.multi_info_read, "curl_multi_info_read");
    bindCurl(library, api.multi_socket_action, "curl_multi_socket_action");
    bindCurl(library, api.url, "curl_url");
    bindCurl(library, api.url_cleanup, "curl_url_cleanup");
    bindCurl(library, api.url_set, "curl_url_set");
    bindCurl(library, api.url_get, "curl_url_get");
    bindCurl(library, api.free, "curl_free");
    // Once per program and before any handle exists; libcurl counts the calls, so another
    // copy of this table (the validator library has one) calling it too does no harm.
    decltype(&::curl_global_init) globalInit = nullptr;
    bindCurl(library, globalInit, "curl_global_init");
    if (loaded && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        // Without the global set-up no handle may be made.
        api.easy_init = &FailingCurlCall<decltype(api.easy_init)>::call;
        api.multi_init = &FailingCurlCall<decltype(api.multi_init)>::call;
        api.share_init = &FailingCurlCall<decltype(api.share_init)>::call;
    }
    return api;
}

const CurlApi &curlApi()
{
    static const CurlApi api = makeCurlApi(curlLibrary()); // thread-safe initialisation
    return api;
}

std::string curlLoadError()
{
    // Called for its effect: the library must have been tried before its error means anything.
    curlApi();
    return curlLibrary().error();
}
