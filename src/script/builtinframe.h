#pragma once

#include "script/builtincatalogue.h"
#include "script/interpreterw.h"

#include <cstdint>
#include <memory>
#include <string_view>

class IntStoreW;

// What every built-in handler shares: it reads its own arguments left to right
// from the program's cursor (standing after the name), each syntax error carrying
// the built-in's suffix, with temporaries from the interpreter's pools. Once the
// program's record holds an error every reader does nothing, and the handler
// returns its default result.
class BuiltinFrame
{
public:
    BuiltinFrame(InterpreterW &interpreter, QvProgramStore &program, int32_t type);
    BuiltinFrame(const BuiltinFrame &) = delete;
    BuiltinFrame &operator=(const BuiltinFrame &) = delete;

    InterpreterW &interpreter() const { return m_interpreter; }
    QvProgramStore &program() const { return m_program; }
    bool failed() const { return m_program.hasError(); }
    std::u16string_view suffix() const { return m_entry != nullptr ? m_entry->suffix : u""; }

    // The "(" (98012902), unless the tokenizer removed it; the ")" (98012903); the
    // "," between two arguments (98081402). False after an error.
    bool open();
    bool close();
    bool comma();
    // An optional argument follows: a "," is next (it is consumed).
    bool more();

    // An expression as an integer (a string read by strtol rules, a double
    // truncated, other types 0).
    int32_t readInt();
    // An expression's text form into out (a number as "%d" or "%lf", other types "").
    void readString(StrStoreW &out);
    // An argument's text form, without a copy where it can be: a string variable
    // named alone ("$page") gives a view of its own text, which stays valid only
    // until script code runs again. Anything else is read into scratch, whose view
    // is returned.
    std::u16string_view readText(StrStoreW &scratch);
    // Whether the next argument is read without running script code: a string
    // literal, or a variable named alone.
    bool nextArgumentRunsNoCode() const;
    // A string literal argument that needs no evaluation (the list goes on after it):
    // the literal's token, consumed; null, consuming nothing, for anything else.
    QvProgramStore::QvTokenClass *readLiteral();
    // An expression with its type into out.
    void readValue(VariableStore &out);
    // A "$" or "#" is next (consumed); false, consuming nothing, for anything else.
    bool acceptMarker();
    // A variable reference after its marker: the variable or element, held; null
    // when it does not exist (and create is not set) or after an error.
    std::shared_ptr<VariableStore> readReference(bool create);

    // The integer arguments the tokenizer read ahead (getValueInt and
    // getValueString); null when the argument list is still in the program.
    const IntStoreW *preReadIntegers() const { return m_preRead; }
    // Passes over the rest of the argument list and its ")" without evaluating it.
    void skipRest();

private:
    InterpreterW &m_interpreter;
    QvProgramStore &m_program;
    const BuiltinCatalogue::Entry *m_entry; // null for a type outside the catalogue
    const IntStoreW *m_preRead = nullptr;
};
