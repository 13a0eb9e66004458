/*
 * Builds the messages for a failed save and a failed open. Both start the output with setString
 * and then append to it piece by piece. The save text takes its detail from an exception, the open
 * text from an errno value and the read step.
 */
#include "app/windows/uihelpers.h"

#include "app/ui/qvtdinfo.h"
#include "platform/exception.h"

#include <cerrno>

// The texts of file errors, apart from the widget helpers: the documents' core reports with
// them in a run without windows too.

void FormatSaveError(StrStoreW &out, const char16_t *file, QvTDInfo *extras,
                     const Exception *caught)
{
    out.setString(u"Error saving ");
    out.append(file);
    out.append(u".");
    if (caught && !caught->message().empty()) {
        out.append(u"\n\nMore info: ");
        out.append(std::u16string_view(caught->message()));
    }
    // The advice goes to extras rather than into out, so a caller without one still gets the whole
    // message.
    if (extras)
        extras->SetInfoFooter(u"Check the path, filename, and disk access rights (is the file "
                              u"read-only?, is it in use by another process?).",
                              0);
}

void FormatOpenError(StrStoreW &out, const char16_t *file, int errorNumber, ReadStep step)
{
    out.setString(u"Cannot open \"");
    out.append(file);
    out.append(u"\": ");
    // The errno tests come before the step tests: EACCES during ReadStep::Inspect gives
    // "permission denied", not "it is not a regular file".
    if (errorNumber == ENOENT)
        out.append(u"no such file");
    else if (errorNumber == EISDIR)
        out.append(u"it is a folder");
    else if (errorNumber == EACCES || errorNumber == EPERM)
        out.append(u"permission denied");
    else if (step == ReadStep::Inspect)
        out.append(u"it is not a regular file");
    else if (step == ReadStep::TooLarge)
        out.append(u"it is too large");
    else if (step == ReadStep::Changed)
        out.append(u"it changed while it was read");
    else
        out.append(std::u16string_view(errnoText(errorNumber)));
    out.append(u".");
}
