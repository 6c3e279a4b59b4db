// The memory mode: every library and query in a process of its own (this
// program again, with --one), whose peak resident set is read when it ends.
#pragma once

#include <memory>
#include <vector>

#include "Peer.h"
#include "Query.h"

namespace compare {

// Prints the table to standard output. Returns the exit status: 1 when a
// child failed or its answer differs from pulljson's.
int runRssMode(
    const char* path, const std::vector<std::unique_ptr<Peer>>& peers, const std::vector<Query>& queries);

// The child's side: one run of `q` by `peer` (null: only load the document
// when `load`, then do nothing), its answer printed as one line.
int runOne(Peer* peer, Query q, const char* path, bool load);

}  // namespace compare
