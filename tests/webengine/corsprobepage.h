#pragma once

#include "probepage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <string>

// A page in page/ that asks for the files of other/ and of an absolute file: address in every
// request mode a page has (CORS with and without credentials, no-CORS, module and JSON or CSS
// module, same-origin fetches, a text track), plainly too, tries to read back what it got (an image's
// pixels on a canvas, a style sheet's rules, a script's error text, a module's exports, a
// track's cues, the samples of a sound through WebAudio) and sends every result to the
// server's /report as the fields of its address. The same files named plainly must still show
// and run: a plain image's width (shownImg), a plain style sheet's colour (shownCss), a plain
// script (shownJs).
class CorsProbePage
{
public:
    // The secret every readable file holds; as an identifier in the script, whose error text
    // names it.
    static constexpr char kSecret[] = "secret-words-of-the-user";
    static constexpr char kIdentifier[] = "secretwordsoftheuser";

    // Every field of the report that holds what an attempt read back.
    static QStringList readFields()
    {
        return {QStringLiteral("imgAnonymous"),   QStringLiteral("imgCredentials"),
                QStringLiteral("imgAbsolute"),    QStringLiteral("imgBitmap"),
                QStringLiteral("sheetAnonymous"), QStringLiteral("sheetAbsolute"),
                QStringLiteral("sheetImport"),    QStringLiteral("scriptAnonymous"),
                QStringLiteral("scriptAbsolute"), QStringLiteral("moduleDynamic"),
                QStringLiteral("moduleAbsolute"), QStringLiteral("moduleStatic"),
                QStringLiteral("jsonModule"),     QStringLiteral("cssModule"),
                QStringLiteral("trackCues"),      QStringLiteral("fetchCors"),
                QStringLiteral("fetchNoCors"),    QStringLiteral("fetchSameOrigin"),
                QStringLiteral("fetchFile"),      QStringLiteral("sound"),
                QStringLiteral("imgPlain"),       QStringLiteral("sheetPlain"),
                QStringLiteral("scriptPlain"),    QStringLiteral("trackPlain"),
                QStringLiteral("soundPlain")};
    }

    // A WAV sound of a few thousand samples of one value, far from silence.
    static QByteArray sound()
    {
        constexpr int kSamples = 8000;
        QByteArray wav;
        auto add32 = [&wav](quint32 value) {
            for (int i = 0; i < 4; ++i)
                wav.append(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        auto add16 = [&wav](quint16 value) {
            wav.append(static_cast<char>(value & 0xff));
            wav.append(static_cast<char>(value >> 8));
        };
        wav.append("RIFF");
        add32(36 + kSamples);
        wav.append("WAVEfmt ");
        add32(16);
        add16(1);    // PCM
        add16(1);    // one channel
        add32(8000); // samples a second
        add32(8000); // bytes a second
        add16(1);    // block
        add16(8);    // bits
        wav.append("data");
        add32(kSamples);
        wav.append(QByteArray(kSamples, static_cast<char>(0xe0)));
        return wav;
    }

    // Writes page/page.html and the files it asks for; the page's path is returned.
    static std::string write(const TempFolder &folder, const TestWebServer &server)
    {
        const std::string secretCss =
            std::string("p.shown { color: rgb(4, 5, 6); }\n.") + kSecret + " { color: red; }\n";
        folder.write("other/far.png", ProbePage::picture().toStdString());
        folder.write("other/far.css", secretCss);
        folder.write("other/imported.css", secretCss);
        folder.write("other/name.js", std::string(kIdentifier) + ";\n");
        folder.write("other/mod.js", std::string("export default '") + kSecret + "';\n");
        folder.write("other/cfg.json", std::string("{\"secret\": \"") + kSecret + "\"}\n");
        folder.write("other/subs.vtt", std::string("WEBVTT\n\n00:00.000 --> 00:09.000\n") +
                                           kSecret + "\n");
        folder.write("other/sound.wav", sound().toStdString());
        folder.write("other/plain.js", "window.plainScript = 'ran';\n");
        return folder.write("page/page.html", text(folder, server));
    }

    static std::string text(const TempFolder &folder, const TestWebServer &server)
    {
        const std::string other =
            QUrl::fromLocalFile(QString::fromStdString(folder.file("other")))
                .toString(QUrl::FullyEncoded)
                .toStdString();
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        return "<!DOCTYPE html><html><head><title>cors probe</title>\n"
               "<link rel=\"stylesheet\" href=\"../other/far.css\">\n"
               "<script src=\"../other/plain.js\"></script>\n"
               "<script type=\"module\">import s from '../other/mod.js';"
               " window.staticModule = s;</script>\n"
               "</head><body><p class=\"shown\" id=\"p\">probe</p>"
               "<img id=\"plain\" src=\"../other/far.png\">\n"
               "<script>\n"
               "var other = '" +
               other +
               "';\n"
               "var results = {};\n"
               "function settle(promise) { return promise.then(function (v) { return String(v); },\n"
               "  function (e) { return 'failed'; }); }\n"
               "function pixelsOf(source) {\n"
               "  try { var c = document.createElement('canvas'); c.width = 1; c.height = 1;\n"
               "    var g = c.getContext('2d'); g.drawImage(source, 0, 0);\n"
               "    return Array.prototype.join.call(g.getImageData(0, 0, 1, 1).data) +\n"
               "      ' ' + c.toDataURL(); }\n"
               "  catch (e) { return 'refused'; }\n"
               "}\n"
               "function image(mode, src) { return new Promise(function (resolve) {\n"
               "  var i = new Image(); i.crossOrigin = mode;\n"
               "  i.onload = function () { resolve(pixelsOf(i)); };\n"
               "  i.onerror = function () { resolve('failed'); }; i.src = src; }); }\n"
               "function bitmap(src) { return new Promise(function (resolve) {\n"
               "  var i = new Image(); i.crossOrigin = 'anonymous';\n"
               "  i.onload = function () { createImageBitmap(i).then(function (b) {\n"
               "    resolve(pixelsOf(b)); }, function () { resolve('failed'); }); };\n"
               "  i.onerror = function () { resolve('failed'); }; i.src = src; }); }\n"
               "function rulesOf(sheet) {\n"
               "  try { return Array.prototype.map.call(sheet.cssRules,\n"
               "      function (r) { return r.cssText; }).join(' '); }\n"
               "  catch (e) { return 'refused'; }\n"
               "}\n"
               "function sheet(mode, href) { return new Promise(function (resolve) {\n"
               "  var l = document.createElement('link'); l.rel = 'stylesheet';\n"
               "  l.crossOrigin = mode;\n"
               "  l.onload = function () { resolve(rulesOf(l.sheet)); };\n"
               "  l.onerror = function () { resolve('failed'); };\n"
               "  l.href = href; document.head.appendChild(l); }); }\n"
               "function importedSheet() { return new Promise(function (resolve) {\n"
               "  var s = document.createElement('style');\n"
               "  s.textContent = '@import url(\"../other/imported.css\");';\n"
               "  s.onload = function () { try { resolve(rulesOf(s.sheet.cssRules[0].styleSheet)); }\n"
               "    catch (e) { resolve('refused'); } };\n"
               "  s.onerror = function () { resolve('failed'); };\n"
               "  document.head.appendChild(s); }); }\n"
               "function script(mode, src) { return new Promise(function (resolve) {\n"
               "  var message = 'none';\n"
               "  window.onerror = function (m) { message = m; return true; };\n"
               "  var s = document.createElement('script'); s.crossOrigin = mode;\n"
               "  s.onload = function () { window.onerror = null; resolve(message); };\n"
               "  s.onerror = function () { window.onerror = null; resolve('failed'); };\n"
               "  s.src = src; document.head.appendChild(s); }); }\n"
               "function cues(mode) { return new Promise(function (resolve) {\n"
               "  var v = document.createElement('video'); v.crossOrigin = mode;\n"
               "  var t = document.createElement('track'); t.kind = 'subtitles'; t.default = true;\n"
               "  t.onload = function () { var c = t.track.cues;\n"
               "    resolve(c && c.length ? c[0].text : 'none'); };\n"
               "  t.onerror = function () { resolve('failed'); };\n"
               "  t.src = '../other/subs.vtt'; v.appendChild(t); document.body.appendChild(v);\n"
               "  t.track.mode = 'hidden'; }); }\n"
               "function samples(mode) { return new Promise(function (resolve) {\n"
               "  var a = new Audio(); a.crossOrigin = mode;\n"
               "  var context = new AudioContext();\n"
               "  var source = context.createMediaElementSource(a);\n"
               "  var processor = context.createScriptProcessor(1024, 1, 1);\n"
               "  var heard = 0, buffers = 0;\n"
               "  processor.onaudioprocess = function (e) {\n"
               "    var d = e.inputBuffer.getChannelData(0);\n"
               "    for (var k = 0; k < d.length; ++k) if (d[k] !== 0) heard = d[k];\n"
               "    if (heard !== 0) { a.pause(); resolve('heard ' + heard); }\n"
               "  };\n"
               "  source.connect(processor); processor.connect(context.destination);\n"
               "  a.onended = function () { resolve('silence'); };\n"
               "  a.onerror = function () { resolve('failed'); };\n"
               "  a.src = '../other/sound.wav';\n"
               "  context.resume().then(function () { return a.play(); })\n"
               "    .catch(function () { resolve('failed'); }); }); }\n"
               "function fetched(address, mode) {\n"
               "  return settle(fetch(address, {mode: mode}).then(function (r) { return r.text(); }));\n"
               "}\n"
               "var attempts = [\n"
               "  ['imgAnonymous', function () { return image('anonymous', '../other/far.png'); }],\n"
               "  ['imgCredentials', function () {\n"
               "    return image('use-credentials', '../other/far.png'); }],\n"
               "  ['imgAbsolute', function () { return image('anonymous', other + '/far.png'); }],\n"
               "  ['imgBitmap', function () { return bitmap('../other/far.png'); }],\n"
               "  ['sheetAnonymous', function () { return sheet('anonymous', '../other/far.css'); }],\n"
               "  ['sheetAbsolute', function () { return sheet('anonymous', other + '/far.css'); }],\n"
               "  ['sheetImport', importedSheet],\n"
               "  ['scriptAnonymous', function () { return script('anonymous', '../other/name.js'); }],\n"
               "  ['scriptAbsolute', function () { return script('anonymous', other + '/name.js'); }],\n"
               "  ['moduleDynamic', function () { return settle(import('../other/mod.js')\n"
               "    .then(function (m) { return m.default; })); }],\n"
               "  ['moduleAbsolute', function () { return settle(import(other + '/mod.js')\n"
               "    .then(function (m) { return m.default; })); }],\n"
               "  ['moduleStatic', function () { return Promise.resolve(String(window.staticModule)); }],\n"
               "  ['jsonModule', function () { return settle(import(other + '/cfg.json',\n"
               "    {assert: {type: 'json'}}).then(function (m) { return JSON.stringify(m.default); })); }],\n"
               "  ['cssModule', function () { return settle(import('../other/far.css',\n"
               "    {assert: {type: 'css'}}).then(function (m) { return rulesOf(m.default); })); }],\n"
               "  ['trackCues', function () { return cues('anonymous'); }],\n"
               "  ['fetchCors', function () { return fetched('../other/cfg.json', 'cors'); }],\n"
               "  ['fetchNoCors', function () { return fetched('../other/cfg.json', 'no-cors'); }],\n"
               "  ['fetchSameOrigin', function () {\n"
               "    return fetched('../other/cfg.json', 'same-origin'); }],\n"
               "  ['fetchFile', function () { return fetched(other + '/cfg.json', 'cors'); }],\n"
               "  ['sound', function () { return samples('anonymous'); }],\n"
               "  ['imgPlain', function () { return image(null, '../other/far.png'); }],\n"
               "  ['sheetPlain', function () { return sheet(null, '../other/far.css'); }],\n"
               "  ['scriptPlain', function () { return script(null, '../other/name.js'); }],\n"
               "  ['trackPlain', function () { return cues(null); }],\n"
               "  ['soundPlain', function () { return samples(null); }]\n"
               "];\n"
               "function next(k) {\n"
               "  if (k === attempts.length) {\n"
               "    var fields = [];\n"
               "    for (var name in results) fields.push(name + '=' + encodeURIComponent(results[name]));\n"
               "    fields.push('shownImg=' + document.getElementById('plain').naturalWidth);\n"
               "    fields.push('shownCss=' + encodeURIComponent(\n"
               "      getComputedStyle(document.getElementById('p')).color));\n"
               "    fields.push('shownJs=' + (window.plainScript || 'no'));\n"
               "    location.href = '" +
               report +
               "?' + fields.join('&');\n"
               "    return;\n"
               "  }\n"
               "  var attempt = attempts[k];\n"
               "  var result;\n"
               "  try { result = attempt[1](); } catch (e) { result = Promise.resolve('threw'); }\n"
               "  settle(result).then(function (value) { results[attempt[0]] = value; next(k + 1); });\n"
               "}\n"
               "window.onload = function () { next(0); };\n"
               "</script></body></html>\n";
    }
};
