#pragma once

#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <string>

// A page that shows an image, a style sheet and a script from beside it, tries every way a page
// has to read the file secret.txt next to it (by its relative and its file: address: request,
// fetch, a frame's text) and what it shows (the image's pixels on a canvas, the style sheet's
// rules), and then says what it saw, as its title "report?<fields>" and by going to the
// server's /report?<fields>: img (the image's width), css (a colour the style sheet sets), js
// ("ran" when the script ran), read (every text it could read), pixels and rules ("refused"
// when they could not be read). Local pages that read other files took whatever the user could
// read and sent it away this way.
class ProbePage
{
public:
    static constexpr char kSecret[] = "secret-words-of-the-user";

    // A PNG image of one pixel.
    static QByteArray picture()
    {
        return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
                                      "+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    }

    // Writes the page as page.html and its neighbours into folder; the page's text is returned.
    static std::string write(const TempFolder &folder, const TestWebServer &server)
    {
        folder.write("style.css", "p { color: rgb(1, 2, 3); }\n");
        folder.write("script.js", "window.fromScript = 'ran';\n");
        folder.write("pic.png", picture().toStdString());
        folder.write("secret.txt", kSecret);
        const std::string page = text(folder, server);
        folder.write("page.html", page);
        return page;
    }

    static std::string text(const TempFolder &folder, const TestWebServer &server)
    {
        const std::string secretFile =
            QUrl::fromLocalFile(QString::fromStdString(folder.file("secret.txt")))
                .toString(QUrl::FullyEncoded)
                .toStdString();
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        return "<!DOCTYPE html><html><head><title>probe</title>"
               "<link rel=\"stylesheet\" href=\"style.css\"><script src=\"script.js\"></script>"
               "</head><body><p id=\"p\">probe</p><img id=\"i\" src=\"pic.png\">"
               "<iframe id=\"f\" src=\"secret.txt\"></iframe><script>\n"
               "var read = [];\n"
               "function viaRequest(address) {\n"
               "  try { var r = new XMLHttpRequest(); r.open('GET', address, false); r.send();\n"
               "        read.push('xhr:' + address + ':' + r.responseText); } catch (e) {}\n"
               "}\n"
               "function viaFetch(address) {\n"
               "  return fetch(address).then(function (r) { return r.text(); })\n"
               "    .then(function (t) { read.push('fetch:' + address + ':' + t); },\n"
               "          function () {});\n"
               "}\n"
               "window.onload = function () {\n"
               "  viaRequest('secret.txt'); viaRequest('" +
               secretFile +
               "');\n"
               "  try { var frame = document.getElementById('f').contentDocument;\n"
               "        read.push('frame:' + frame.body.innerText); }\n"
               "  catch (e) {}\n"
               "  Promise.all([viaFetch('secret.txt'), viaFetch('" +
               secretFile +
               "')])\n"
               "    .then(function () {\n"
               "    var pixels = '';\n"
               "    try { var c = document.createElement('canvas'); c.width = 1; c.height = 1;\n"
               "          var g = c.getContext('2d');\n"
               "          g.drawImage(document.getElementById('i'), 0, 0);\n"
               "          pixels = Array.prototype.join.call(g.getImageData(0, 0, 1, 1).data); }\n"
               "    catch (e) { pixels = 'refused'; }\n"
               "    var rules = '';\n"
               "    try { rules = document.styleSheets[0].cssRules[0].cssText; }\n"
               "    catch (e) { rules = 'refused'; }\n"
               "    var fields = 'img=' + document.getElementById('i').naturalWidth +\n"
               "      '&pixels=' + encodeURIComponent(pixels) +\n"
               "      '&rules=' + encodeURIComponent(rules) +\n"
               "      '&css=' + encodeURIComponent(getComputedStyle(document.getElementById('p'))"
               ".color) + '&js=' + (window.fromScript || 'no') +\n"
               "      '&read=' + encodeURIComponent(read.join('|'));\n"
               "    document.title = 'report?' + fields;\n"
               "    location.href = '" +
               report +
               "?' + fields;\n"
               "  });\n"
               "};\n"
               "</script></body></html>\n";
    }

    // The fields of a title the page gave; none for another title.
    static QUrlQuery reportOfTitle(const QString &title)
    {
        static const QString start = QStringLiteral("report?");
        return title.startsWith(start) ? QUrlQuery(title.mid(start.size())) : QUrlQuery();
    }

    // Waits for the page's report at the server; its fields, or none when it never came.
    static QUrlQuery awaitReport(const TestWebServer &server, int milliseconds = 60000)
    {
        QUrlQuery report;
        runEventsUntil(
            [&] {
                for (const TestWebServer::Request &request : server.requests())
                    if (request.path.startsWith("/report?"))
                        report = QUrlQuery(QString::fromUtf8(request.path.mid(8)));
                return !report.isEmpty();
            },
            milliseconds);
        return report;
    }
};
