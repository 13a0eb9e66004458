/*
 * Saves one document over and over with two texts in turn and reports each save on standard
 * output, so that another process can kill it in the middle of a save. A failed save ends the loop
 * with status 1.
 */
#include "saveloop.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "editor/editorinstallation.h"
#include "model/fileinfoclass.h"

#include <cstdio>
#include <memory>

std::string saveLoopText(bool first)
{
    // Large enough that a save takes many writes.
    std::string text;
    const std::string line = first ? std::string(99, 'a') : std::string(49, 'b');
    // 2,000,000 bytes against 1,500,000, so the two texts also differ in length.
    for (int i = 0; i < (first ? 20000 : 30000); ++i)
        text += line + "\n";
    return text;
}

int runSaveLoop(const QString &path)
{
    auto root = std::make_unique<prgclass>();
    EditorInstallation editor;
    fileinfoclass document(nullptr);
    document.path = toStrStoreW(path);
    document.isFile = 1;
    document.requestedCodePage = 65001;
    const std::u16string texts[2] = {QString::fromStdString(saveLoopText(true)).toStdU16String(),
                                     QString::fromStdString(saveLoopText(false)).toStdU16String()};
    for (unsigned turn = 0;; ++turn) {
        document.editDocument->setText(texts[turn % 2]);
        if (document.save() != 0) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        std::printf("saved\n");
        // Output to a pipe is buffered; without the flush the reader would not see the line in
        // time.
        std::fflush(stdout);
    }
}
