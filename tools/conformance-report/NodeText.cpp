/*
 * Turns reader nodes into one line of ASCII text, node by node. add() appends to a buffer and
 * remembers between calls whether a chunked value is open, so nodes must be added in reading
 * order; text() then cuts the result to length.
 */
#include "NodeText.h"

#include <cstdio>

#include "json/JsonReader.h"

namespace report {

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

void NodeText::token(const std::string& t) {
    if (!out.empty()) out += ' ';
    out += t;
}

void NodeText::add(const json::JsonReader& reader) {
    // Tested before appending, so the node that crosses KEPT is still stored whole.
    if (out.size() >= KEPT) {
        cut = true;
        return;
    }
    // A std::string must not be built from a null pointer.
    const char* v = reader.value() != nullptr ? reader.value() : "";
    switch (reader.nodeType) {
        case json::JSON_NODE_OBJECT: token("{"); break;
        case json::JSON_NODE_END_OBJECT: token("}"); break;
        case json::JSON_NODE_ARRAY: token("["); break;
        case json::JSON_NODE_END_ARRAY: token("]"); break;
        case json::JSON_NODE_FIELD: token("\"" + printable(v) + "\":"); break;
        case json::JSON_NODE_VALUE:
            token(reader.valueType == json::JSON_TYPE_STRING ? "\"" + printable(v) + "\"" : printable(v));
            break;
        case json::JSON_NODE_VALUE_PART:
            if (!inParts) {
                inParts = true;
                partsAreString = reader.valueType == json::JSON_TYPE_STRING;
                // For a number the empty token still adds the separating space.
                token(partsAreString ? "\"" : "");
            }
            out += printable(v);
            break;
        case json::JSON_NODE_END_VALUE_PART:
            if (reader.hasValue()) out += printable(v);
            if (partsAreString) out += '"';
            inParts = false;
            break;
        default: token("?"); break;
    }
}

std::string NodeText::text(std::size_t limit) const {
    if (out.size() <= limit && !cut) return out;
    // The buffer is ASCII, so no character is split; the ellipsis adds three bytes beyond the
    // limit.
    return out.substr(0, limit) + "\xE2\x80\xA6";
}

}  // namespace report
