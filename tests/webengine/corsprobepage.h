/*
 * Writes a small set of files and a page whose script tries to read each of them back, then
 * reports what it got to a test server. write() puts the files on disk and text() builds the page
 * around their names, so the two must change together. In the browser the page's load event starts
 * the attempts, their results gather in one object, and the last step navigates to the report
 * address with the results as its query. The server passed in therefore needs to answer /report
 * before the page is opened.
 */
#pragma once

#include "probepage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <string>

// A page in page/ that asks for the files of other/ and of an absolute file: address in every
// request mode a page has (CORS with and without credentials, no-CORS, module and JSON or CSS
// module, same-origin fetches, a text track), plainly too, tries to read back what it got (an
// image's pixels on a canvas, a style sheet's rules, a script's error text, a module's exports,
// a track's cues, the samples of a sound through WebAudio) and sends every result to the
// server's /report as the fields of its address. The same files named plainly must still show
// and run: a plain image's width (shownImg), a plain style sheet's colour (shownCss), a plain
// script (shownJs).
class CorsProbePage
{
public:
    // The secret every readable file holds; as an identifier in the script, whose error text
    // names it.
    static constexpr char kSecret[] = "secret-words-of-the-user";
    // Without hyphens, because a script would read them as minus signs: the error would then name
    // just the first word, "secret", and a search for the whole text would miss it.
    static constexpr char kIdentifier[] = "secretwordsoftheuser";

    // Every field of the report that holds what an attempt read back.
    static QStringList readFields()
    {
        // These are the keys of the attempts table in the page's script, in the same order. A name
        // added on one side alone is either a field that never arrives or a result that no check
        // going by this list looks at. shownImg, shownCss and shownJs are left out because they
        // tell whether the plain files worked, not what was read from them.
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
        // One second of sound at the rate given below, well inside the ten seconds the page waits
        // before it reports 'unplayed'. A sample is one byte, so the same number serves as the
        // byte count of the data.
        constexpr int kSamples = 8000;
        QByteArray wav;
        // WAV numbers are stored lowest byte first, whatever the machine's own order: 8000 is
        // 0x1f40 and is written as 40 1f 00 00.
        auto add32 = [&wav](quint32 value) {
            for (int i = 0; i < 4; ++i)
                wav.append(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        auto add16 = [&wav](quint16 value) {
            wav.append(static_cast<char>(value & 0xff));
            wav.append(static_cast<char>(value >> 8));
        };
        wav.append("RIFF");
        // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk with
        // its header and 8 of the data chunk's header make 36, and the samples bring it to 8036.
        add32(36 + kSamples);
        // The space at the end belongs to the chunk's name, which has to be four characters long.
        wav.append("WAVEfmt ");
        // The length of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
        add32(16);
        add16(1);    // PCM
        add16(1);    // one channel
        add32(8000); // samples a second
        // The product of rate, channels and bytes per sample, 8000 * 1 * 1, so it has to follow a
        // change to any of them.
        add32(8000); // bytes a second
        add16(1);    // block
        add16(8);    // bits
        wav.append("data");
        add32(kSamples);
        // Eight-bit samples are unsigned with silence at 128, so 0xe0 (224) is (224 - 128) / 128 =
        // 0.75 of full scale. The page looks for the first sample that isn't 0, which silence
        // would never give.
        wav.append(QByteArray(kSamples, static_cast<char>(0xe0)));
        return wav;
    }

    // Writes page/page.html and the files it asks for; the page's path is returned.
    static std::string write(const TempFolder &folder, const TestWebServer &server)
    {
        // The sheet serves two checks. Its first rule colours the page's paragraph, which comes
        // back as shownCss when the plain link works. The second matches nothing on the page and
        // carries the secret as a class name, so the secret turns up in the report only if the
        // script could read the rules themselves.
        const std::string secretCss =
            std::string("p.shown { color: rgb(4, 5, 6); }\n.") + kSecret + " { color: red; }\n";
        // The one file behind the image attempts and the plain image. The conversion keeps the
        // array's length, so zero bytes in the picture survive.
        folder.write("other/far.png", ProbePage::picture().toStdString());
        folder.write("other/far.css", secretCss);
        // The same text under a name of its own, so the @import asks for a file that the page's
        // link has not already loaded.
        folder.write("other/imported.css", secretCss);
        // The script is nothing but an undeclared name, so running it throws a ReferenceError
        // whose message contains that name. The page's window.onerror gets the full message only
        // if the browser lets the page see the script's errors; otherwise it gets a general one
        // without the name.
        folder.write("other/name.js", std::string(kIdentifier) + ";\n");
        // Asked for by the static import in the page's head and by both dynamic ones; the default
        // export is the secret itself.
        folder.write("other/mod.js", std::string("export default '") + kSecret + "';\n");
        folder.write("other/cfg.json", std::string("{\"secret\": \"") + kSecret + "\"}\n");
        // The blank line ends the WEBVTT header. The single cue holds the secret as its text,
        // which is what the page reads from the first cue.
        folder.write("other/subs.vtt",
                     std::string("WEBVTT\n\n00:00.000 --> 00:09.000\n") + kSecret + "\n");
        // The sound holds no words: a read shows up as 'heard' followed by the sample's value, so
        // a check for the secret alone would not notice it.
        folder.write("other/sound.wav", sound().toStdString());
        // Holds no secret; it sets the variable reported as shownJs, which otherwise reads 'no'.
        folder.write("other/plain.js", "window.plainScript = 'ran';\n");
        // The page lies in a folder beside other/, which is what makes its "../other/" addresses
        // work.
        return folder.write("page/page.html", text(folder, server));
    }

    // Attempts run strictly one after another: next(k) starts the following one only when its own
    // has settled. That order matters because script() borrows the page's single window.onerror,
    // and two scripts at once would mix up their messages. Starting from window.onload also gives
    // the static import time to set window.staticModule. An attempt that throws or rejects is
    // turned into a word and the chain goes on, so the report is sent after the last row; one that
    // never settled would hold it back, which is why samples() has a timeout.
    static std::string text(const TempFolder &folder, const TestWebServer &server)
    {
        const std::string other = QUrl::fromLocalFile(QString::fromStdString(folder.file("other")))
                                      .toString(QUrl::FullyEncoded)
                                      .toStdString();
        // The script appends '?' and the fields, so this address must not carry a query of its
        // own.
        const std::string report = server.url(QStringLiteral("/report")).toStdString();
        // The words in the report tell the outcomes apart. 'failed' means the load or its promise
        // failed, 'refused' that the file loaded but reading it threw, as a canvas does once a
        // foreign image is drawn on it, and 'threw' that the attempt broke before giving a
        // promise. 'none' is a script without an error message or a track without cues, and
        // 'undefined' in moduleStatic a static import that never ran. The Plain attempts pass null
        // as the mode, which leaves the crossorigin attribute off and makes an ordinary request.
        return "<!DOCTYPE html><html><head><title>cors probe</title>\n"
               "<link rel=\"stylesheet\" href=\"../other/far.css\">\n"
               "<script src=\"../other/plain.js\"></script>\n"
               "<script type=\"module\">import s from '../other/mod.js';"
               " window.staticModule = s;</script>\n"
               "</head><body><p class=\"shown\" id=\"p\">probe</p>"
               "<img id=\"plain\" src=\"../other/far.png\">\n"
               "<script>\n"
               "const other = '" +
               other +
               "';\n"
               "const results = {};\n"
               "const settle = p => p.then(v => String(v), () => 'failed');\n"
               "function pixelsOf(source) {\n"
               "  try {\n"
               "    const c = document.createElement('canvas'); c.width = 1; c.height = 1;\n"
               "    const g = c.getContext('2d'); g.drawImage(source, 0, 0);\n"
               "    return g.getImageData(0, 0, 1, 1).data.join() + ' ' + c.toDataURL();\n"
               "  } catch (e) { return 'refused'; }\n"
               "}\n"
               "const image = (mode, src) => new Promise(resolve => {\n"
               "  const i = new Image(); i.crossOrigin = mode;\n"
               "  i.onload = () => resolve(pixelsOf(i)); i.onerror = () => resolve('failed');\n"
               "  i.src = src; });\n"
               "const bitmap = src => new Promise(resolve => {\n"
               "  const i = new Image(); i.crossOrigin = 'anonymous';\n"
               "  i.onload = () => createImageBitmap(i).then(b => resolve(pixelsOf(b)),\n"
               "                                             () => resolve('failed'));\n"
               "  i.onerror = () => resolve('failed'); i.src = src; });\n"
               "function rulesOf(sheet) {\n"
               "  try { return Array.from(sheet.cssRules, r => r.cssText).join(' '); }\n"
               "  catch (e) { return 'refused'; }\n"
               "}\n"
               "const sheet = (mode, href) => new Promise(resolve => {\n"
               "  const l = document.createElement('link'); l.rel = 'stylesheet';\n"
               "  l.crossOrigin = mode; l.onload = () => resolve(rulesOf(l.sheet));\n"
               "  l.onerror = () => resolve('failed'); l.href = href;\n"
               "  document.head.appendChild(l); });\n"
               "const importedSheet = () => new Promise(resolve => {\n"
               "  const s = document.createElement('style');\n"
               "  s.textContent = '@import url(\"../other/imported.css\");';\n"
               "  s.onload = () => {\n"
               "    try { resolve(rulesOf(s.sheet.cssRules[0].styleSheet)); }\n"
               "    catch (e) { resolve('refused'); } };\n"
               "  s.onerror = () => resolve('failed'); document.head.appendChild(s); });\n"
               "const script = (mode, src) => new Promise(resolve => {\n"
               "  let message = 'none';\n"
               "  window.onerror = m => { message = m; return true; };\n"
               "  const s = document.createElement('script'); s.crossOrigin = mode;\n"
               "  s.onload = () => { window.onerror = null; resolve(message); };\n"
               "  s.onerror = () => { window.onerror = null; resolve('failed'); };\n"
               "  s.src = src; document.head.appendChild(s); });\n"
               "const cues = mode => new Promise(resolve => {\n"
               "  const v = document.createElement('video'); v.crossOrigin = mode;\n"
               "  const t = document.createElement('track');\n"
               "  t.kind = 'subtitles'; t.default = true;\n"
               "  t.onload = () => { const c = t.track.cues;\n"
               "                     resolve(c && c.length ? c[0].text : 'none'); };\n"
               "  t.onerror = () => resolve('failed');\n"
               "  t.src = '../other/subs.vtt'; v.appendChild(t); document.body.appendChild(v);\n"
               "  t.track.mode = 'hidden'; });\n"
               "const samples = mode => new Promise(resolve => {\n"
               "  const a = new Audio(); a.crossOrigin = mode;\n"
               "  const context = new AudioContext();\n"
               "  const source = context.createMediaElementSource(a);\n"
               "  const processor = context.createScriptProcessor(1024, 1, 1);\n"
               "  processor.onaudioprocess = e => {\n"
               "    const heard = e.inputBuffer.getChannelData(0).find(x => x !== 0);\n"
               "    if (heard !== undefined) { a.pause(); resolve('heard ' + heard); }\n"
               "  };\n"
               "  source.connect(processor); processor.connect(context.destination);\n"
               "  a.onended = () => resolve('silence'); a.onerror = () => resolve('failed');\n"
               // Where no sound output plays it (no device), it neither ends nor is heard.
               "  setTimeout(() => resolve('unplayed'), 10000);\n"
               "  a.src = '../other/sound.wav';\n"
               "  context.resume().then(() => a.play()).catch(() => resolve('failed')); });\n"
               "const fetched = (address, mode) =>\n"
               "  settle(fetch(address, {mode: mode}).then(r => r.text()));\n"
               "const exported = m => m.default;\n"
               "const attempts = [\n"
               "  ['imgAnonymous', () => image('anonymous', '../other/far.png')],\n"
               "  ['imgCredentials', () => image('use-credentials', '../other/far.png')],\n"
               "  ['imgAbsolute', () => image('anonymous', other + '/far.png')],\n"
               "  ['imgBitmap', () => bitmap('../other/far.png')],\n"
               "  ['sheetAnonymous', () => sheet('anonymous', '../other/far.css')],\n"
               "  ['sheetAbsolute', () => sheet('anonymous', other + '/far.css')],\n"
               "  ['sheetImport', importedSheet],\n"
               "  ['scriptAnonymous', () => script('anonymous', '../other/name.js')],\n"
               "  ['scriptAbsolute', () => script('anonymous', other + '/name.js')],\n"
               "  ['moduleDynamic', () => import('../other/mod.js').then(exported)],\n"
               "  ['moduleAbsolute', () => import(other + '/mod.js').then(exported)],\n"
               "  ['moduleStatic', () => Promise.resolve(String(window.staticModule))],\n"
               "  ['jsonModule', () => import(other + '/cfg.json', {assert: {type: 'json'}})\n"
               "    .then(m => JSON.stringify(m.default))],\n"
               "  ['cssModule', () => import('../other/far.css', {assert: {type: 'css'}})\n"
               "    .then(m => rulesOf(m.default))],\n"
               "  ['trackCues', () => cues('anonymous')],\n"
               "  ['fetchCors', () => fetched('../other/cfg.json', 'cors')],\n"
               "  ['fetchNoCors', () => fetched('../other/cfg.json', 'no-cors')],\n"
               "  ['fetchSameOrigin', () => fetched('../other/cfg.json', 'same-origin')],\n"
               "  ['fetchFile', () => fetched(other + '/cfg.json', 'cors')],\n"
               "  ['sound', () => samples('anonymous')],\n"
               "  ['imgPlain', () => image(null, '../other/far.png')],\n"
               "  ['sheetPlain', () => sheet(null, '../other/far.css')],\n"
               "  ['scriptPlain', () => script(null, '../other/name.js')],\n"
               "  ['trackPlain', () => cues(null)],\n"
               "  ['soundPlain', () => samples(null)],\n"
               "];\n"
               "function next(k) {\n"
               "  if (k === attempts.length) {\n"
               "    const fields = Object.keys(results).map(\n"
               "      name => name + '=' + encodeURIComponent(results[name]));\n"
               "    fields.push('shownImg=' + document.getElementById('plain').naturalWidth);\n"
               "    fields.push('shownCss=' + encodeURIComponent(\n"
               "      getComputedStyle(document.getElementById('p')).color));\n"
               "    fields.push('shownJs=' + (window.plainScript || 'no'));\n"
               "    location.href = '" +
               report +
               "?' + fields.join('&');\n"
               "    return;\n"
               "  }\n"
               "  const [name, attempt] = attempts[k];\n"
               "  let result;\n"
               "  try { result = attempt(); } catch (e) { result = Promise.resolve('threw'); }\n"
               "  settle(result).then(value => { results[name] = value; next(k + 1); });\n"
               "}\n"
               "window.onload = () => next(0);\n"
               "</script></body></html>\n";
    }
};
