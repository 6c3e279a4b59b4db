// Queries that build trees in a pool: per-episode extraction and parsing,
// and one extraction of several paths from the root object. With `quiet`
// true (as the benchmark runs them) only failure lines and the summary line
// are printed; with `quiet` false they also print what they found.
#pragma once

#include "json/JsonExtractor.h"
#include "lex/LexSource.h"
#include "mem/MemoryPool.h"

// $..episodes[*].season_number,episode_number,name: one extraction per
// episode into a 256-byte pool. Prints "\t\t<n>. S<ss>E<ee> <name>" per
// episode (not quiet), "\t\t<n>. Extraction failed" per failure, then
// "\tExtracted <n> episodes using <peak> bytes of the pool" or the error line
// (with its line end).
void extractEpisodes(lex::LexSource& source, bool quiet);

// $..episodes[*]: each episode parsed into a tree in a 5200-byte pool and,
// unless quiet, printed as compact JSON. Summary "\tParsed <n> episodes
// using <peak> bytes of the pool", or the error line without a line end.
void parseEpisodes(lex::LexSource& source, bool quiet);

// $.id,name,created_by[0].name,created_by[0].profile_path,
// number_of_episodes,last_episode_to_air.name in one pass, into a 256-byte
// pool. Prints the results unless quiet, then "\tUsed <n> bytes of the pool";
// or "extract() failed.".
void showExtraction(lex::LexSource& source, bool quiet);

// Prints the results of the request `x`, one line per leaf; the entries of a
// record after its first are indented by two spaces per `depth`. Arrays and
// objects are written as JSON text into `pool`.
void printExtraction(mem::MemoryPool& pool, const json::JsonExtractor& x, int depth);
