#pragma once

#include <cstdint>
#include <vector>

class EditDocument;

// The end of each line break of a text as its file had it, so that a file with mixed line ends
// saves as it was read. One entry per line break: a LineBreakStyle code, or 0 for a break an
// edit made (written in the document's own style). Empty: every break is in that style. The
// document keeps the list in step with its text through its change notices.
class LineEndList
{
public:
    const std::vector<uint8_t> &ends() const { return m_ends; }
    // Takes the ends of the text the document holds now; false, and the list stays empty,
    // unless there is one per line break.
    bool assign(const EditDocument &document, std::vector<uint8_t> ends);
    void clear();

    // Change notices. An insertion is told after the text changed; a removal may be told
    // before the text goes or after it went.
    void inserted(const EditDocument &document, int32_t offset, int32_t length);
    void removed(const EditDocument &document, int32_t offset, int32_t length);
    // The stretch at offset holding removedBreaks breaks was replaced by one holding
    // insertedBreaks, in one change, told after it was made.
    void replaced(const EditDocument &document, int32_t offset, int32_t removedBreaks,
                  int32_t insertedBreaks);

private:
    static int32_t breakCount(const EditDocument &document);

    std::vector<uint8_t> m_ends;
    int32_t m_charCount = 0; // length of the text when the list was last in step with it
};
