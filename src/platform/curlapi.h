#pragma once

#include <curl/curl.h>

#include <string>

class LazyLibrary;

// libcurl's functions, reached through the library opened on first use: libcurl and its
// chain of TLS, SSH, LDAP and Kerberos libraries are then mapped only by a run that goes on
// the network, not by every start. Call as curlApi().easy_setopt(handle, option, value).
struct CurlApi
{
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_cleanup) share_cleanup;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_setopt) multi_setopt;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_socket_action) multi_socket_action;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;
};

// The table, libcurl opened and curl_global_init run on the first call, once, whichever
// threads call; every handle is made through it, so the global set-up comes before any thread
// uses libcurl. When libcurl cannot be opened the functions fail as libcurl fails for want of
// memory: makers give null, the rest an error code, easy_strerror a text naming the cause.
const CurlApi &curlApi();
// The table over library, opened (and libcurl's global set-up run) here; curlApi() is this over
// "libcurl.so.4", made once.
CurlApi makeCurlApi(LazyLibrary &library);
// Why libcurl could not be opened (opening it when nothing did yet); empty when it was.
std::string curlLoadError();
