// The paths of `pulljson get`: a chain of field names and element indices.
//
//   path  := [ "$" ] step*
//   step  := "." NAME | "[" DIGITS "]" | "[" JSON-STRING "]"
//
// A bare NAME is one or more bytes other than . [ ] " and ', and must be
// well-formed UTF-8; any name can be written as a JSON string in brackets,
// whose escapes are decoded to UTF-8 (U+0000 is refused: names are C
// strings). "$" alone, or nothing after it, is the whole root value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

struct PathStep {
    bool isIndex = false;
    unsigned long long index = 0;  // when isIndex
    std::string name;              // otherwise: UTF-8, escapes decoded

    bool operator==(const PathStep& other) const {
        return isIndex == other.isIndex && (isIndex ? index == other.index : name == other.name);
    }
};

struct PathSyntaxError {
    std::size_t offset = 0;  // of the offending byte, from 0
    const char* message = "";
};

// Parses `text` into `steps`. False with `error` set on a malformed path.
bool parsePath(const char* text, std::vector<PathStep>& steps, PathSyntaxError& error);

}  // namespace tool
