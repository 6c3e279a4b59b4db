// The Markdown written to standard output: the table of timings (rows the
// queries, columns the libraries), the list of the places where pulljson is
// slower than a peer, and the table of peak memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Document.h"
#include "Peer.h"
#include "Query.h"
#include "Timing.h"

namespace compare {

// Per query (index number - 1) and peer (index into the peer list): a
// timing, or nothing where the peer does not answer the query.
struct TimingTable {
    std::vector<const Peer*> peers;
    std::vector<std::vector<const Timing*>> cells;  // [query][peer]
};

void printTimingTable(std::FILE* out, const TimingTable& table, const std::vector<Query>& queries);

// Where pulljson (memory, at either capacity) takes longer than a peer, and
// pulljson (file) than a peer that reads the file too, by how much.
void printSlowerList(std::FILE* out, const TimingTable& table, const std::vector<Query>& queries);

// Peak resident set per query and peer in KiB; 0 where not measured. The
// last two rows are the baselines.
struct MemoryTable {
    std::vector<const Peer*> peers;
    std::vector<std::vector<long>> kib;  // [query][peer]
    long idleKib = 0;                    // the program doing nothing
    long loadedKib = 0;                  // the program with the document loaded
};

void printMemoryTable(std::FILE* out, const MemoryTable& table, const std::vector<Query>& queries);

// "12.3 ms", "850 µs", "1.20 s".
std::string formatSeconds(double s);

}  // namespace compare
