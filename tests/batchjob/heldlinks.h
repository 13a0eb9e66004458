#pragma once

#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

// A page whose web links are checked while three of them never get their whole answer, for
// runs stopped while the link checker works.
//
// The checker opens at most four connections to one server: the three held answers and
// /missing take them all, so /next is asked for only once /missing's answer was taken and
// settled. When /next is asked for, /missing is known to be bad and the held links are still
// being checked; /next itself may or may not be settled by the stop.
class HeldLinkSite
{
public:
    static constexpr int kHeld = 3;

    explicit HeldLinkSite(TempFolder &folder)
    {
        for (int i = 1; i <= kHeld; ++i)
            m_server.route("/held" + QByteArray::number(i), [](const TestWebServer::Request &) {
                // The anchor asks for the body, so the request is a GET that waits for the rest.
                TestWebServer::Reply reply = TestWebServer::text("<p>held</p>");
                reply.mode = TestWebServer::BodyMode::Stalled;
                reply.declaredLength = 100000;
                return reply;
            });
        m_server.route("/next", [this](const TestWebServer::Request &) {
            {
                std::lock_guard lock(m_mutex);
                m_nextAsked = true;
            }
            m_changed.notify_all();
            return TestWebServer::text("<p>next</p>");
        });
        std::string links = "<a href=\"gone.html\">gone</a>\n";
        for (int i = 1; i <= kHeld; ++i)
            links += "<a href=\"" + url("/held" + std::to_string(i) + "#a") + "\">held</a>\n";
        links += "<a href=\"" + url("/missing") + "\">missing</a>\n<a href=\"" + url("/next") +
                 "\">next</a>\n";
        folder.write("site/links.html",
                     "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>links</title>"
                     "</head><body><p>\n" + links + "</p></body></html>\n");
        m_page = folder.file("site/links.html");
    }

    std::string url(const std::string &path) const
    {
        return m_server.url(QString::fromStdString(path)).toStdString();
    }
    const std::string &page() const { return m_page; }
    // True once /next was asked for (see above), false when the deadline passed first.
    bool waitUntilHeld(std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, deadline, [this] { return m_nextAsked; });
    }

private:
    std::string m_page;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_nextAsked = false;
    TestWebServer m_server; // last: it ends, and its handlers with it, before the rest goes
};
