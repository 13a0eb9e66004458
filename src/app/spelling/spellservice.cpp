/*
 * Serves the validator library's spelling requests, which arrive as a text and an operation
 * number. SpellServiceCallback() passes them to runOperation(), which handles the word iteration
 * itself and leaves the rest to the program's SpellChecker. An iteration is started with a text,
 * fetched from word by word and then ended; its state belongs to the calling thread, so all its
 * calls must come from the same one. Results are numbers, or for a fetched word a pointer carried
 * in the same integer type.
 */
#include "app/spelling/spellservice.h"

#include "app/spelling/spellchecker.h"
#include "app/spelling/wordsplitter.h"
#include "foundation/strstorew.h"
#include "platform/charclass.h"
#include "validator/vyx_api.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <string>

namespace {

using vyx::SpellOperation;

constexpr int32_t kStart = static_cast<int32_t>(SpellOperation::StartIteration);
// A start with counters is the sum of two operation numbers, which is why runOperation() compares
// it as a number before its switch.
constexpr int32_t kStartWithCounters = kStart + static_cast<int32_t>(SpellOperation::WithCounters);

// One word iteration. The library was written for a single program-wide iteration; it is
// per thread here, because batch workers run spell checks while the editor runs its own.
struct WordIteration
{
    std::unique_ptr<WordSplitter> engine; // created on the first start
    StrStoreW currentWord;                // what operation 32 hands out
    int32_t otherCount = 0;               // neither white space nor letters, in the last fetch
    int32_t previousJoinerCount = 0;      // the joiner count when the last fetch began
    int32_t joinerCount = 0;              // '-' and '_' since the last white space
    bool counting = false;

    // For "a-b c" the '-' raises both counts to 1; the space then sets joinerCount back to 0 but
    // leaves otherCount at 1.
    void observe(char16_t c)
    {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') {
            joinerCount = 0;
        } else if (!isAlphaChar(c)) {
            ++otherCount;
            if (c == u'-' || c == u'_')
                ++joinerCount;
        }
    }
};

thread_local WordIteration t_iteration;
// Holds the name whose pointer is handed to the library; the next successful request on the same
// thread replaces it.
thread_local StrStoreW t_dictionaryName;

std::u16string_view textView(const char16_t *text)
{
    // A null text becomes an empty one; any other must end with a zero character, as its length is
    // not passed.
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool onUserInterfaceThread()
{
    // Without an application object no thread counts as the user interface, so no dialog is shown.
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

intptr_t startIteration(const char16_t *text, bool counting)
{
    WordIteration &iteration = t_iteration;
    // The engine is reused by later starts on this thread until EndSpellIteration() frees it.
    if (!iteration.engine)
        iteration.engine = WordSplitter::create();
    if (!iteration.engine)
        return -1;
    iteration.joinerCount = 0;
    iteration.previousJoinerCount = 0;
    iteration.otherCount = 0;
    iteration.counting = counting;
    return iteration.engine->setText(textView(text)) ? 1 : -1;
}

intptr_t nextWord()
{
    WordIteration &iteration = t_iteration;
    iteration.otherCount = 0;
    // Saved before the reset, since JoinerCount reports the value from before this fetch, not the
    // one it gathers.
    iteration.previousJoinerCount = iteration.joinerCount;
    iteration.joinerCount = 0;
    // Fetching without a start, or after the end, gives 0, which the library receives as a null
    // pointer.
    if (!iteration.engine)
        return 0;
    // Without a checker this stays as constructed, and the ignore rules take no part in the
    // splitting.
    WordSplitter::SkipTest skip;
    if (SpellChecker *checker = spellChecker()) {
        skip = [checker](std::u16string_view word, std::u16string_view token) {
            return checker->isIgnoredBeforeCheck(word, token);
        };
    }
    WordSplitter::Observer observer;
    if (iteration.counting)
        observer = [&iteration](char16_t c) { iteration.observe(c); };
    const std::u16string_view word = iteration.engine->next(skip, observer);
    iteration.currentWord.setStringAndStringLength(word.data(), static_cast<int>(word.size()));
    // The pointer belongs to this thread's currentWord, whose content the next fetch replaces.
    return reinterpret_cast<intptr_t>(iteration.currentWord.getString());
}

// The operations that need the spell checker, with their results when there is none.
intptr_t checkerOperation(SpellChecker *checker, const char16_t *text, int32_t operation)
{
    const std::u16string_view name = textView(text);
    switch (static_cast<SpellOperation>(operation)) {
    case SpellOperation::TestWord:
        return checker && checker->isWordAcceptable(name) ? 1 : 0;
    case SpellOperation::SetupDialog:
        // The dialog is a window: never from a batch worker.
        if (checker && onUserInterfaceThread())
            checker->runSetupDialog();
        // Returns 0 whether or not the dialog was shown.
        return 0;
    case SpellOperation::IgnoreRules:
        return checker && checker->isIgnoredAfterCheck(name) ? 1 : 0;
    case SpellOperation::ClearDictionaries:
        if (checker)
            checker->clearMainDictionaries();
        return 0;
    case SpellOperation::DictionaryCount:
        return checker ? checker->mainDictionaryCount() : 0;
    case SpellOperation::AddDictionary:
        return checker ? checker->addMainDictionary(name) : 0;
    case SpellOperation::RemoveDictionary:
        return checker ? checker->removeMainDictionary(name) : -1;
    case SpellOperation::IsDictionary:
        return checker && checker->hasMainDictionary(name) ? 1 : 0;
    default:
        return 0;
    }
}

intptr_t runOperation(const char16_t *text, int32_t operation)
{
    if (operation == kStart || operation == kStartWithCounters)
        return startIteration(text, operation == kStartWithCounters);
    switch (static_cast<SpellOperation>(operation)) {
    case SpellOperation::EndIteration:
        EndSpellIteration();
        return 0;
    case SpellOperation::NextWord:
        return nextWord();
    case SpellOperation::OtherCharacters:
        return t_iteration.otherCount;
    case SpellOperation::JoinerCount:
        return t_iteration.previousJoinerCount;
    default:
        // The checker is looked up for each request, and it may be null.
        return checkerOperation(spellChecker(), text, operation);
    }
}

} // namespace

intptr_t SpellServiceCallback(const char16_t *text, int32_t operation)
{
    // Nothing may cross into the library's C code.
    try {
        return runOperation(text, operation);
    } catch (...) {
        // An exception looks like an ordinary failure: -1 is what a start returns when it cannot
        // begin.
        return operation == kStart || operation == kStartWithCounters ? -1 : 0;
    }
}

const char16_t *MainDictionaryNameCallback(int32_t kind, int32_t index)
{
    try {
        SpellChecker *checker = spellChecker();
        std::u16string name;
        // Only kind 1 has names. An index outside the list gives null, so a caller can count
        // upwards until null comes back.
        if (kind != 1 || !checker || !checker->mainDictionaryName(index, name))
            return nullptr;
        t_dictionaryName.setStringAndStringLength(name.data(), static_cast<int>(name.size()));
        return t_dictionaryName.getString();
    } catch (...) {
        return nullptr;
    }
}

void EndSpellIteration()
{
    // Frees the engine of the calling thread only. The counters and the current word remain, so a
    // word fetched last is not released by this.
    t_iteration.engine.reset();
}
