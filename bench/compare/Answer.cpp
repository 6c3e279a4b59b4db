#include "Answer.h"

#include <cinttypes>
#include <cstdio>

namespace compare {

bool sameAnswer(const Answer& a, const Answer& b) {
    return a.ok == b.ok && a.count == b.count && a.checksum == b.checksum && a.text == b.text;
}

std::string describe(const Answer& a) {
    if (!a.ok) return "failed: " + (a.error.empty() ? std::string("(no reason given)") : a.error);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "count=%" PRIu64 " checksum=%016" PRIx64, a.count, a.checksum);
    std::string line = numbers;
    if (!a.text.empty()) line += " text=\"" + a.text + "\"";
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

// "ANSWER <ok> <count> <checksum> <text>" or "ANSWER 0 0 0 <error>".
std::string serialize(const Answer& a) {
    char head[80];
    std::snprintf(head, sizeof head, "ANSWER %d %" PRIu64 " %" PRIu64 " ", a.ok ? 1 : 0, a.count, a.checksum);
    return head + escaped(a.ok ? a.text : a.error);
}

bool deserialize(const std::string& line, Answer& a) {
    int ok = 0;
    int consumed = 0;
    std::uint64_t count = 0;
    std::uint64_t checksum = 0;
    // %n right after the checksum: the single space that follows is the
    // separator, and a text that starts with a space keeps it.
    if (std::sscanf(line.c_str(), "ANSWER %d %" SCNu64 " %" SCNu64 "%n", &ok, &count, &checksum, &consumed) !=
            3 ||
        static_cast<std::size_t>(consumed) >= line.size() ||
        line[static_cast<std::size_t>(consumed)] != ' ') {
        return false;
    }
    a = Answer{};
    a.ok = ok != 0;
    a.count = count;
    a.checksum = checksum;
    (a.ok ? a.text : a.error) = unescaped(line.substr(static_cast<std::size_t>(consumed) + 1));
    return true;
}

}  // namespace compare
