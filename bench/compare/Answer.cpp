#include "Answer.h"

#include <cinttypes>
#include <cstdio>

namespace compare {

bool sameAnswer(const Answer& a, const Answer& b) {
    if (a.ok != b.ok || a.leftOut != b.leftOut || a.count != b.count || a.checksum != b.checksum ||
        a.text != b.text || a.reals != b.reals) {
        return false;
    }
    if (!a.realsInexact && !b.realsInexact) return a.realBits == b.realBits;
    // The sums wrap alike, so their difference is the sum of the reals'
    // differences in units in the last place, whatever its sign.
    const std::uint64_t apart = a.realOrdinals - b.realOrdinals;
    const std::uint64_t distance = apart <= UINT64_MAX / 2 ? apart : 0 - apart;
    return distance <= REAL_TOLERANCE_ULPS * a.reals;
}

void reportLeftOut(const char* who, int number, const char* title, const Answer& a) {
    std::fprintf(
        stderr, "pulljson-compare: %s left out of Q%d %s: %s\n", who, number, title, a.error.c_str());
}

std::string describe(const Answer& a) {
    if (a.leftOut) return "left out: " + a.error;
    if (!a.ok) return "failed: " + (a.error.empty() ? std::string("(no reason given)") : a.error);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "count=%" PRIu64 " checksum=%016" PRIx64, a.count, a.checksum);
    std::string line = numbers;
    if (!a.text.empty()) line += " text=\"" + a.text + "\"";
    if (a.reals > 0) {
        char reals[128];
        std::snprintf(
            reals,
            sizeof reals,
            " realBits=%016" PRIx64 " realOrdinals=%016" PRIx64 "%s",
            a.realBits,
            a.realOrdinals,
            a.realsInexact ? " (inexact reals)" : "");
        line += reals;
    }
    return line;
}

namespace {

// The text travels on one line: newlines and backslashes are escaped.
std::string escaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// "ANSWER <ok> <left out> <count> <checksum> <reals> <real bits> <real
// ordinals> <inexact> <text>", the text being the error when not ok.
std::string serialize(const Answer& a) {
    char head[200];
    std::snprintf(
        head,
        sizeof head,
        "ANSWER %d %d %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %d ",
        a.ok ? 1 : 0,
        a.leftOut ? 1 : 0,
        a.count,
        a.checksum,
        a.reals,
        a.realBits,
        a.realOrdinals,
        a.realsInexact ? 1 : 0);
    return head + escaped(a.ok ? a.text : a.error);
}

bool deserialize(const std::string& line, Answer& a) {
    int ok = 0;
    int leftOut = 0;
    int inexact = 0;
    int consumed = 0;
    Answer got;
    // %n right after the last number: the single space that follows is the
    // separator, and a text that starts with a space keeps it.
    if (std::sscanf(
            line.c_str(),
            "ANSWER %d %d %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %d%n",
            &ok,
            &leftOut,
            &got.count,
            &got.checksum,
            &got.reals,
            &got.realBits,
            &got.realOrdinals,
            &inexact,
            &consumed) != 8 ||
        static_cast<std::size_t>(consumed) >= line.size() ||
        line[static_cast<std::size_t>(consumed)] != ' ') {
        return false;
    }
    got.ok = ok != 0;
    got.leftOut = leftOut != 0;
    got.realsInexact = inexact != 0;
    (got.ok ? got.text : got.error) = unescaped(line.substr(static_cast<std::size_t>(consumed) + 1));
    a = std::move(got);
    return true;
}

}  // namespace compare
