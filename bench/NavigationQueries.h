// Queries that answer path questions in one forward pass with the reader's
// navigation operations, building no tree. Each constructs its own reader on
// a source that the caller has just attached, and prints what it found.
//
// The error line that three of them print is "\tError (<code>): <message>"
// with no line end: the harness's speed line continues it.
#pragma once

#include "lex/LexSource.h"

// $.seasons[seasonIndex].episodes[episodeIndex].name: prints
// "\tFound \"<name>\"" and the line end, the error line, or nothing (an index
// beyond its array). A negative index counts as a very large one.
void skipToSeasonIndexAndEpisodeIndex(lex::LexSource& source, int seasonIndex, int episodeIndex);

// $..id: prints "\tRead <count> id fields" and the line end, whatever ended
// the search.
void readAllIds(lex::LexSource& source);

// $.status: prints "\tstatus: <value>" and the line end, the error line, or
// nothing (no input).
void readStatus(lex::LexSource& source);

// $..episodes[*].length(), summed over every array held by a field named
// "episodes": prints "\tFound <count> episodes" and the line end, or the
// error line.
void countEpisodes(lex::LexSource& source);
