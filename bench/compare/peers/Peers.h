// The adapters' factories. Each library's adapter is compiled in only when
// the build found that library (PULLJSON_COMPARE_WITH_<NAME>).
#pragma once

#include <memory>

#include "Peer.h"

namespace compare {

std::unique_ptr<Peer> makePulljsonMemoryPeer();
std::unique_ptr<Peer> makePulljsonLargeMemoryPeer();
std::unique_ptr<Peer> makePulljsonFilePeer();
std::unique_ptr<Peer> makeSimdjsonPeer();
std::unique_ptr<Peer> makeRapidJsonMemoryPeer();
std::unique_ptr<Peer> makeRapidJsonFilePeer();
std::unique_ptr<Peer> makeBoostJsonPeer();
std::unique_ptr<Peer> makeYajlPeer();
std::unique_ptr<Peer> makeNlohmannPeer();
std::unique_ptr<Peer> makeSimdScanPeer();

}  // namespace compare
