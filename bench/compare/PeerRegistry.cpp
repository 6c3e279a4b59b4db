#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Peer.h"
#include "peers/Peers.h"

namespace compare {

namespace {

struct PeerFactory {
    const char* key;  // the key() of what make() returns
    std::unique_ptr<Peer> (*make)();
};

// In the order of the report's columns. The keys are listed here as well as
// in the adapters, so that one adapter can be made without making the others
// (the memory mode's child process measures only its own).
const PeerFactory FACTORIES[] = {
    {"pulljson-mem", makePulljsonMemoryPeer},
    {"pulljson-file", makePulljsonFilePeer},
    {"pulljson-mem-4096", makePulljsonLargeMemoryPeer},
#ifdef PULLJSON_COMPARE_WITH_SIMDJSON
    {"simdjson", makeSimdjsonPeer},
#endif
#ifdef PULLJSON_COMPARE_WITH_RAPIDJSON
    {"rapidjson-mem", makeRapidJsonMemoryPeer},
    {"rapidjson-file", makeRapidJsonFilePeer},
#endif
#ifdef PULLJSON_COMPARE_WITH_BOOST_JSON
    {"boost", makeBoostJsonPeer},
#endif
#ifdef PULLJSON_COMPARE_WITH_YAJL
    {"yajl", makeYajlPeer},
#endif
#ifdef PULLJSON_COMPARE_WITH_NLOHMANN_JSON
    {"nlohmann", makeNlohmannPeer},
#endif
    {"scan", makeSimdScanPeer},
};

std::unique_ptr<Peer> make(const PeerFactory& f) {
    std::unique_ptr<Peer> p = f.make();
    if (std::strcmp(p->key(), f.key) != 0) {
        std::fprintf(stderr, "pulljson-compare: the adapter listed as %s calls itself %s\n", f.key, p->key());
        std::abort();
    }
    return p;
}

}  // namespace

std::vector<std::unique_ptr<Peer>> makePeers() {
    std::vector<std::unique_ptr<Peer>> peers;
    for (const PeerFactory& f : FACTORIES)
        peers.push_back(make(f));
    return peers;
}

std::unique_ptr<Peer> makePeer(const std::string& key) {
    for (const PeerFactory& f : FACTORIES) {
        if (key == f.key) return make(f);
    }
    return nullptr;
}

}  // namespace compare
