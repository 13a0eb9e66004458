/*
 * Loads the validator's shared library at run time and wraps the sequence a test goes through:
 * make a job handle, give it a document or a file name, run it, copy the messages out of the
 * result handle and free both handles. The function pointers live in one shared table that the
 * helpers reach through vyxLib(). checkDocument() does the whole sequence for text in memory,
 * while Job and readMessages() let a test take the steps itself. A negative handle means there is
 * nothing to read or free.
 */
#pragma once

#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "testpaths.h"

// The validator library, loaded once per test program and bound by name.
struct VyxLibrary
{
// The list macro applies whatever it is given to each name, so one list both declares the pointers
// here and fills them in the constructor. VyxRunJob, for example, becomes "VyxRunJobFn VyxRunJob =
// nullptr;".
#define VYX_SLOT(name) name##Fn name = nullptr;
    VYX_FUNCTIONS(VYX_SLOT)
#undef VYX_SLOT
    void *module = nullptr;

    static VyxLibrary &get()
    {
        static VyxLibrary library;
        return library;
    }

private:
    VyxLibrary()
    {
        module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        // After a failed load the module and all the pointers stay null, so module has to be
        // checked before a helper calls through them.
        if (!module)
            return;
// The name itself is the string looked up, so it must match the exported symbol exactly; one that
// isn't found leaves just its own pointer null.
#define VYX_BIND(name) name = reinterpret_cast<name##Fn>(dlsym(module, #name));
        VYX_FUNCTIONS(VYX_BIND)
#undef VYX_BIND
    }
};

inline VyxLibrary &vyxLib()
{
    return VyxLibrary::get();
}

// One message as the editor reads it.
struct ReadMessage
{
    int32_t type = 0;
    int32_t line = 0;
    int32_t column = 0;
    int32_t id = 0;
    int32_t flags = 0;
    std::u16string text;
    std::u16string category;
    bool operator==(const ReadMessage &other) const
    {
        return type == other.type && line == other.line && column == other.column &&
               id == other.id && flags == other.flags && text == other.text &&
               category == other.category;
    }
};

inline std::u16string u16(const std::string &utf8)
{
    return utf8ToUtf16(utf8);
}

inline std::string u8(const char16_t *text)
{
    return text ? utf16ToUtf8(text) : std::string("(null)");
}

// A job built from a document given as lines, run and freed by the helpers below.
class Job
{
public:
    explicit Job(int32_t code) : m_handle(vyxLib().VyxGetNewHandle(vyx::kHandleJob))
    {
        vyxLib().VyxSetInteger(m_handle, vyx::kJobCode, code);
    }
    ~Job()
    {
        if (m_handle >= 0)
            vyxLib().VyxFreeHandle(m_handle, 0);
    }
    // A copy would free the same handle a second time.
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    int32_t handle() const { return m_handle; }

    void setDocument(const std::u16string &text)
    {
        vyxLib().VyxSetInteger(m_handle, vyx::kJobStartInput, 0);
        size_t start = 0;
        for (;;) {
            size_t end = text.find(u'\n', start);
            // The newline is left out and the last piece runs to the end: "a\nb\n" is sent as "a",
            // "b" and an empty line, and an empty text as one empty line.
            std::u16string line = text.substr(start, end == std::u16string::npos
                                                         ? std::u16string::npos
                                                         : end - start);
            vyxLib().VyxSetStringW(m_handle, vyx::kJobLine, line.c_str());
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
        vyxLib().VyxSetStringW(m_handle, vyx::kJobName, u"test.html");
        vyxLib().VyxSetFlag(m_handle, vyx::kJobOptions, vyx::kOptDocumentInMemory, 1);
    }

    void setFile(const std::string &path) { setFileName(u16(path)); }
    void setFileName(const std::u16string &name)
    {
        vyxLib().VyxSetStringW(m_handle, vyx::kJobName, name.c_str());
        vyxLib().VyxSetInteger(m_handle, vyx::kJobInputSource, 1);
        vyxLib().VyxSetFlag(m_handle, vyx::kJobOptions, vyx::kOptFileBit2, 1);
    }

    int32_t run(int32_t config = -1)
    {
        // The handle returned belongs to the caller, who frees it once the messages are read.
        return vyxLib().VyxRunJob(0, config, m_handle, 0);
    }

    std::u16string errorText() const
    {
        const char16_t *text = vyxLib().VyxGetStringW(m_handle, vyx::kJobErrorText);
        return text ? text : u"";
    }

private:
    int32_t m_handle;
};

inline std::vector<ReadMessage> readMessages(int32_t result)
{
    std::vector<ReadMessage> messages;
    VyxLibrary &lib = vyxLib();
    int32_t count = lib.VyxGetIntegerEZ(result, vyx::kResultMessageCount);
    // Messages are numbered from 1, so a count of 3 reads 1, 2 and 3; a count of zero or less
    // gives an empty list.
    for (int32_t i = 1; i <= count; ++i) {
        ReadMessage message;
        message.type = lib.VyxGetInteger2EZ(result, vyx::kMsgType, i);
        message.line = lib.VyxGetInteger2EZ(result, vyx::kMsgLine, i);
        message.column = lib.VyxGetInteger2EZ(result, vyx::kMsgColumn, i);
        message.id = lib.VyxGetInteger2EZ(result, vyx::kMsgId, i);
        message.flags = lib.VyxGetInteger2EZ(result, vyx::kMsgFlags, i);
        const char16_t *text = lib.VyxGetString2W(result, vyx::kResultMessageText, i);
        message.text = text ? text : u"";
        const char16_t *category = lib.VyxGetString2W(result, vyx::kResultCategory, i);
        message.category = category ? category : u"";
        messages.push_back(std::move(message));
    }
    return messages;
}

// Runs a document through a job code and returns its messages; the result is freed.
inline std::vector<ReadMessage> checkDocument(int32_t code, const std::u16string &text,
                                              int32_t config = -1)
{
    Job job(code);
    job.setDocument(text);
    int32_t result = job.run(config);
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded here
    // and the empty list returned below.
    EXPECT_GE(result, 0) << u8(job.errorText().c_str());
    if (result < 0)
        return {};
    std::vector<ReadMessage> messages = readMessages(result);
    vyxLib().VyxFreeHandle(result, 0);
    return messages;
}

inline bool hasMessage(const std::vector<ReadMessage> &messages, int32_t id, int32_t line = -1)
{
    for (const ReadMessage &message : messages) {
        if (message.id == id && (line < 0 || message.line == line))
            return true;
    }
    return false;
}

inline std::string describe(const std::vector<ReadMessage> &messages)
{
    std::string out;
    for (const ReadMessage &message : messages)
        out += std::to_string(message.type) + " " + std::to_string(message.line) + ":" +
               std::to_string(message.column) + " #" + std::to_string(message.id) + " " +
               utf16ToUtf8(message.text) + "\n";
    return out;
}
