// A set of ASCII bytes as a table, for the lexers' run loops.
#pragma once

namespace json {
namespace detail {

struct AsciiSet {
    bool member[128];
};

// The bytes of `chars` or, with `complement`, every byte 1..127 but those.
// NUL is never a member.
constexpr AsciiSet asciiSet(const char* chars, bool complement) {
    AsciiSet set{};
    for (int c = 1; c < 128; ++c)
        set.member[c] = complement;
    for (; *chars != '\0'; ++chars)
        set.member[static_cast<unsigned char>(*chars)] = !complement;
    return set;
}

}  // namespace detail
}  // namespace json
