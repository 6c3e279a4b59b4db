// The common face of every library in the comparison. An adapter runs one
// query over the document and returns what it found; it keeps whatever a
// practised user of its library keeps between documents (a parser object
// and its buffers), so that repeated runs time the steady state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Answer.h"
#include "Document.h"
#include "Query.h"

namespace compare {

class Peer {
public:
    virtual ~Peer() = default;

    // Short name for the command line: "pulljson-mem", "yajl", ...
    virtual const char* key() const = 0;
    // Column heading of the report.
    virtual const char* title() const = 0;
    // Reads the loaded copy of the document (true) or opens its file itself.
    virtual bool readsMemory() const = 0;
    // Validate only where the library has a pass that checks all of
    // standard JSON (the adapters that offer one say so).
    virtual bool supports(Query q) const { return q != Query::Validate; }
    // A reference column: its answers are its own (not pulljson's), checked
    // against a plain computation by the adapter itself.
    virtual bool isReference() const { return false; }

    // One run of `q`. Errors of the library come back as a failed Answer.
    virtual Answer run(Query q, const Document& document) = 0;
};

// Every adapter this build has, pulljson's first (in memory, then file).
std::vector<std::unique_ptr<Peer>> makePeers();
// Only the adapter with this key; null when the build has none.
std::unique_ptr<Peer> makePeer(const std::string& key);

}  // namespace compare
