// Whether a document is the benchmark's series document, whose members the
// nine queries look for; any other document gets only the any-shape
// queries unless the user names queries.
#pragma once

namespace compare {

// The root has a string "status" and seasons[7].episodes[0].name is a
// string (the lookup of Q4). False for a file that cannot be read.
bool looksLikeSeries(const char* path);

}  // namespace compare
