// The script syntax table of the designer and the routines that write event
// handlers into a report's script for the user.
//
// The language table holds, under each script language's name, its syntax
// words (proc, begin, end, lastend, the two comment quotes and, where a
// handler header ends with a mark of its own, procend) and, under
// each script event type's name, the parameter list of a handler in every
// language. The routines work on plain lines of text: keyword tests on
// upper-cased lines and a count of comment depth, no parsing.
#pragma once

#include <QString>

namespace velmora {

class TStrings;
class TTypeInfo;

// Adds the four syntax entries and the eight event signatures to the
// global language table (adding them again changes nothing).
void vlxRegisterScriptSyntax();

// The value of one syntax word ("proc", "begin", "end", "lastend",
// "openquote", "closequote", "procend") of a language; empty when the
// language or the word has no entry.
QString vlxGetSyntaxValue(const QString& Language, const QString& Key);

// The parameter list of a handler of the event type in the language
// ("(Sender: TvlxComponent)"); empty for an event type without an entry.
QString vlxGetEventParams(const TTypeInfo* EventType, const QString& Language);
QString vlxGetEventParams(const QString& EventTypeName, const QString& Language);

// Fills List with the names of the handlers in Code whose parameter list
// fits the event type.
void vlxListEventHandlers(const TStrings& Code, const QString& Language, const TTypeInfo* EventType,
                          TStrings& List);

// The index of the first line of the handler Name, or -1.
int vlxLocateEventHandler(const TStrings& Code, const QString& Language, const QString& Name);

// The index of the line before which new handlers go (the first line of
// the main block), or -1 when the script has none.
int vlxLocateMainBlock(const TStrings& Code, const QString& Language);

// Inserts an empty handler Name of the event type before the main block;
// returns the 1-based number of its empty body line, or -1 when the script
// has no main block (nothing is inserted then).
int vlxAddEventHandler(TStrings& Code, const QString& Language, const TTypeInfo* EventType,
                       const QString& Name);

// Replaces Code by the empty script of the language.
void vlxEmptyScript(TStrings& Code, const QString& Language);

}  // namespace velmora
