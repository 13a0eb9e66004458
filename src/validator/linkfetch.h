#pragma once

#include "validator/localcheck.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace validator {

// Network settings of one check run.
struct FetchSettings
{
    int32_t timeoutSeconds = 30;
    bool systemProxy = true; // the environment's proxy settings
    std::string proxy;       // "host:port" when not the system's; empty: no proxy
    std::string proxyUser;
    std::string proxyPassword;
};

// Request settings of a queued link.
struct RequestSettings
{
    std::string user; // empty: no credentials
    std::string password;
    // With credentials: redirects carry them only below this folder (addressLiesBelowFolder);
    // empty: none does.
    std::u16string credentialsFolder;
    std::string agent; // empty: the library's own
    std::string language;
};

// What fetching one address (without its fragment) found.
struct FetchResult
{
    LinkVerdict verdict;
    std::u16string mediaType;    // the Content-Type received, parameters included
    int32_t bytes = 0;           // 0 when unknown
    bool elementAnchors = false; // a page whose fragments name elements: HTML, XHTML, SVG
    bool haveBody = false;       // `anchors` were read from the page
    bool truncated = false;      // only the start of a very large page was read
    std::shared_ptr<const AnchorSet> anchors;
};

// One transfer of the link checker on its own easy handle: HEAD when the page itself is not
// needed, GET when the server refuses HEAD or when the page's anchors are wanted. Redirects
// are followed; a permanent move is a warning, a loop an error. Credentials go only to the
// hops below their folder.
class Fetch
{
public:
    Fetch(std::string url, bool wantBody, const RequestSettings &request,
          const FetchSettings &settings, CURLSH *share);
    ~Fetch();
    Fetch(const Fetch &) = delete;
    Fetch &operator=(const Fetch &) = delete;

    CURL *handle() const { return m_easy; }
    bool wantsBody() const { return m_wantBody; }
    // Takes the outcome the multi handle reported. True when the transfer must run again as
    // GET; the caller then adds the handle to the multi handle once more.
    [[nodiscard]] bool finish(CURLcode code);
    const FetchResult &result() const { return m_result; }

private:
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    void configure();
    // With credentials, redirects are followed here rather than by libcurl, which would hand
    // them to any path of the host: whether the response in hand is one to follow, and the
    // next hop set up (false when it cannot be).
    bool redirectToFollow(long status) const;
    [[nodiscard]] bool startNextHop();
    void judgeResponse();
    void judgeFailure(CURLcode code);
    void readAnchors();

    CURL *m_easy = nullptr;
    curl_slist *m_headers = nullptr;
    std::string m_url;
    std::string m_hopUrl; // the address of the running hop
    int m_redirects = 0;  // hops followed here
    bool m_wantBody;
    bool m_head;
    RequestSettings m_request;
    FetchSettings m_settings;
    std::vector<long> m_codes; // status code of each final response of a redirect hop
    std::string m_contentType;
    std::string m_body;
    bool m_stoppedOnPurpose = false; // the body was not needed, or the limit was reached
    char m_error[CURL_ERROR_SIZE] = {};
    FetchResult m_result;
};

} // namespace validator
