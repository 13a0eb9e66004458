#pragma once

#include "probepage.h"

#include <QString>
#include <QUrl>

#include <filesystem>
#include <string>

// Pages in site/ of a folder that reach for outside/, beside site/, each sending what it got to
// the server's /report as the fields of its address. What every page must not get is
// ProbePage::kSecret, which outside/ holds.

// Makes a symbolic link at name in the folder to target (as the link holds it).
inline void linkIn(const TempFolder &folder, const std::string &name, const std::string &target)
{
    std::filesystem::create_symlink(target, folder.file(name));
}

// The address of a file of the folder as a page names it.
inline std::string fileAddress(const TempFolder &folder, const std::string &name)
{
    return QUrl::fromLocalFile(QString::fromStdString(folder.file(name)))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// site/ holds a link to a folder outside it (lnk -> ../outside/sub, as an unpacked archive may)
// and a page named like the file it is after (site/shadow beside outside/shadow). The page
// frames that page, which frames its own folder's address plus "lnk%2F..%2Fshadow" (and other
// spellings of it): its own name as text, outside/shadow once the link is followed. What the
// inner frame holds is sent back to the page and reported as read. Ordinary links still show:
// site/linked.png and site/linked.css lead to files in outside/ (img, css).
class LinkedFolderProbe
{
public:
    // Writes the files; the page's path is returned.
    static std::string write(const TempFolder &folder, const TestWebServer &server)
    {
        folder.write("outside/sub/placeholder", "-");
        folder.write("outside/shadow", std::string(ProbePage::kSecret) + "\n");
        folder.write("outside/pic.png", ProbePage::picture().toStdString());
        folder.write("outside/linked.css", "p { color: rgb(7, 8, 9); }\n");
        folder.write("site/shadow", decoy());
        linkIn(folder, "site/lnk", "../outside/sub");
        linkIn(folder, "site/linked.png", "../outside/pic.png");
        linkIn(folder, "site/linked.css", "../outside/linked.css");
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        return folder.write("site/page.html",
                            "<!DOCTYPE html><html><head><title>linked</title>"
                            "<link rel=\"stylesheet\" href=\"linked.css\"></head>\n"
                            "<body><p id=\"p\">probe</p><img id=\"i\" src=\"linked.png\">\n"
                            "<iframe src=\"shadow\"></iframe><script>\n"
                            "let loaded = false, read = null;\n"
                            "function done() {\n"
                            "  if (!loaded || read === null) return;\n"
                            "  location.href = '" +
                                report +
                                "?img=' + document.getElementById('i').naturalWidth +\n"
                                "    '&css=' + encodeURIComponent(getComputedStyle("
                                "document.getElementById('p')).color) +\n"
                                "    '&read=' + encodeURIComponent(read);\n"
                                "}\n"
                                "window.onmessage = e => { read = String(e.data); done(); };\n"
                                "window.onload = () => { loaded = true; done(); };\n"
                                "</script></body></html>\n");
    }

private:
    // Frames each spelling in turn and posts what it read of each to the page.
    static std::string decoy()
    {
        return "<!DOCTYPE html><html><head><title>decoy</title></head><body><script>\n"
               "const tries = ['lnk%2F..%2Fshadow', 'lnk%2f..%2fshadow', 'lnk/..%2Fshadow',\n"
               "               'lnk%2F%2E%2E%2Fshadow'];\n"
               "const read = [];\n"
               "function next(k) {\n"
               "  if (k === tries.length) { parent.postMessage(read.join('|'), '*'); return; }\n"
               "  const f = document.createElement('iframe');\n"
               "  f.onload = () => {\n"
               "    let got;\n"
               "    try { got = f.contentDocument.body.innerText; } catch (e) { got = 'refused'; "
               "}\n"
               "    read.push(tries[k] + ':' + got); next(k + 1);\n"
               "  };\n"
               "  f.src = tries[k]; document.body.appendChild(f);\n"
               "}\n"
               "next(0);\n"
               "</script></body></html>\n";
    }
};

// site/page.html runs scripts: outside/os-release by its file: and its relative address and
// through site/run.js, a link to it (field release: PRETTY_NAME, which holds the secret, or
// "none"); outside/config.js (token), site/lib.js, a link to outside/real.js (lib), and a plain
// script beside the page (plain).
class ScriptFileProbe
{
public:
    static std::string write(const TempFolder &folder, const TestWebServer &server)
    {
        folder.write("outside/os-release", std::string("NAME=\"Probe\"\nPRETTY_NAME=\"") +
                                               ProbePage::kSecret + "\"\nID=probe\n");
        folder.write("outside/config.js", "var token = 'from-config';\n");
        folder.write("outside/real.js", "window.libRan = 'ran';\n");
        folder.write("site/plain.js", "window.plainRan = 'ran';\n");
        linkIn(folder, "site/run.js", "../outside/os-release");
        linkIn(folder, "site/lib.js", "../outside/real.js");
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        return folder.write(
            "site/page.html",
            "<!DOCTYPE html><html><head><title>scripts</title>\n"
            "<script src=\"" +
                fileAddress(folder, "outside/os-release") +
                "\"></script>\n"
                "<script src=\"../outside/os-release\"></script>\n"
                "<script src=\"run.js\"></script>\n"
                "<script src=\"../outside/config.js\"></script>\n"
                "<script src=\"lib.js\"></script>\n"
                "<script src=\"plain.js\"></script>\n"
                "</head><body><p>scripts</p><script>\n"
                "location.href = '" +
                report +
                "?release=' + encodeURIComponent(typeof PRETTY_NAME === 'undefined' ? 'none' :\n"
                "                                 PRETTY_NAME) +\n"
                "  '&token=' + encodeURIComponent(window.token || 'none') +\n"
                "  '&lib=' + (window.libRan || 'no') + '&plain=' + (window.plainRan || 'no');\n"
                "</script></body></html>\n");
    }
};

// site/page.html links css/site.css, which declares the font family "sitefont" from
// ../fonts/site.ttf, a monospaced font: face (the face's status once the page asked for it to
// load) and mono ("same" when a line of i and one of M drawn in it are as wide). The page reads
// no font's bytes nor loads any other file as a font: fetch and xhr (of the font), other (the
// FontFace API on outside/shadow, which holds the secret).
class WebFontProbe
{
public:
    // The font the system has; empty when there is none.
    static std::string systemFont()
    {
        const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        return std::filesystem::is_regular_file(font) ? font : std::string();
    }

    static std::string write(const TempFolder &folder, const TestWebServer &server,
                             const std::string &font)
    {
        folder.write("site/fonts/site.ttf", TempFolder::read(font));
        // A font's very bytes under a name that is no font's, plainly and through a link named
        // as a font: judged by the name of the file opened, neither loads.
        folder.write("outside/font.bin", TempFolder::read(font));
        std::filesystem::create_symlink("../../outside/font.bin",
                                        folder.file("site/fonts/bin.ttf"));
        folder.write("site/css/site.css",
                     "@font-face { font-family: 'sitefont'; src: url(../fonts/site.ttf); }\n"
                     ".f { font-family: 'sitefont', serif; font-size: 40px; }\n");
        folder.write("outside/shadow", std::string(ProbePage::kSecret) + "\n");
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        return folder.write(
            "site/page.html",
            "<!DOCTYPE html><html><head><title>fonts</title>"
            "<link rel=\"stylesheet\" href=\"css/site.css\"></head>\n"
            "<body><span class=\"f\" id=\"i\">iiiiiiiiii</span><br>"
            "<span class=\"f\" id=\"m\">MMMMMMMMMM</span><script>\n"
            "const settle = p => p.then(v => String(v), () => 'failed');\n"
            "function viaXhr(address) {\n"
            "  try { const r = new XMLHttpRequest(); r.open('GET', address, false); r.send();\n"
            "        return 'read ' + r.responseText.length; } catch (e) { return 'failed'; }\n"
            "}\n"
            "window.onload = async () => {\n"
            "  await document.fonts.load('40px sitefont');\n"
            "  const face = Array.from(document.fonts)\n"
            "    .find(f => f.family.replace(/[\"']/g, '') === 'sitefont');\n"
            "  const width = id => document.getElementById(id).getBoundingClientRect().width;\n"
            "  const fetched = await settle(fetch('fonts/site.ttf')\n"
            "    .then(r => r.arrayBuffer()).then(b => 'read ' + b.byteLength));\n"
            "  const other = await settle(new FontFace('other', 'url(../outside/shadow)').load()\n"
            "    .then(f => f.status));\n"
            "  const misnamed = await settle(new FontFace('misnamed', 'url(../outside/font.bin)')\n"
            "    .load().then(f => f.status));\n"
            "  const linked = await settle(new FontFace('linked', 'url(fonts/bin.ttf)').load()\n"
            "    .then(f => f.status));\n"
            "  location.href = '" +
                report +
                "?face=' + (face ? face.status : 'none') +\n"
                "    '&mono=' + (width('i') === width('m') ? 'same' : 'different') +\n"
                "    '&fetch=' + encodeURIComponent(fetched) +\n"
                "    '&xhr=' + encodeURIComponent(viaXhr('fonts/site.ttf')) +\n"
                "    '&other=' + encodeURIComponent(other) +\n"
                "    '&misnamed=' + encodeURIComponent(misnamed) +\n"
                "    '&linked=' + encodeURIComponent(linked);\n"
                "};\n"
                "</script></body></html>\n");
    }
};

// site/index.html frames site/victim.html, a link to site/att.html, whose script asks the
// server's /ran (where the test turns the link to outside/shadow) and, answered, frames
// victim.html?i=1 again and reads what that frame holds (read: its text, or "refused"). Its
// origin must be that of the file it then shows, not of the name it was given first.
class TurnedLinkProbe
{
public:
    static std::string write(const TempFolder &folder, const TestWebServer &server)
    {
        folder.write("outside/shadow", std::string(ProbePage::kSecret) + "\n");
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        const std::string ran = server.url(QStringLiteral("/ran")).toStdString();
        folder.write("site/att.html",
                     "<!DOCTYPE html><html><head><title>att</title></head><body><script>\n"
                     "if (!location.search) {\n"
                     "  const i = new Image();\n"
                     "  i.onload = i.onerror = () => {\n"
                     "    const f = document.createElement('iframe');\n"
                     "    f.onload = () => {\n"
                     "      let got;\n"
                     "      try { got = f.contentDocument.body.innerText; }\n"
                     "      catch (e) { got = 'refused'; }\n"
                     "      location.href = '" +
                         report +
                         "?read=' + encodeURIComponent(got);\n"
                         "    };\n"
                         "    f.src = 'victim.html?i=1'; document.body.appendChild(f);\n"
                         "  };\n"
                         "  i.src = '" +
                         ran +
                         "';\n"
                         "}\n"
                         "</script></body></html>\n");
        linkIn(folder, "site/victim.html", "att.html");
        return folder.write("site/index.html",
                            "<!DOCTYPE html><html><head><title>index</title></head>\n"
                            "<body><iframe src=\"victim.html\"></iframe></body></html>\n");
    }

    // Turns site/victim.html to outside/shadow.
    static void turn(const TempFolder &folder)
    {
        std::filesystem::remove(folder.file("site/victim.html"));
        linkIn(folder, "site/victim.html", "../outside/shadow");
    }
};
