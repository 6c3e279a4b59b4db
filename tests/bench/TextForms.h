// Small matchers for the benchmark's output forms, so that tests can check
// lines whose numbers vary (speeds, counts) without a regex engine.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace benchtest {

// Whether `text` has the form `pattern`, in which '#' stands for an integer
// (digits, optionally after a '-'), '~' for any run of characters other
// than CR and LF, '*' for any run of characters, and every other character
// for itself.
inline bool hasForm(const char* pattern, const char* text) {
    for (;; ++pattern) {
        switch (*pattern) {
            case '\0': return *text == '\0';
            case '#': {
                if (*text == '-') ++text;
                if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
                while (std::isdigit(static_cast<unsigned char>(*text)))
                    ++text;
                break;
            }
            case '~':
            case '*': {
                const bool any = *pattern == '*';
                for (const char* t = text;; ++t) {
                    if (hasForm(pattern + 1, t)) return true;
                    if (*t == '\0' || (!any && (*t == '\r' || *t == '\n'))) return false;
                }
            }
            default:
                if (*text != *pattern) return false;
                ++text;
        }
    }
}

inline bool hasForm(const char* pattern, const std::string& text) {
    // A NUL inside the text would end the comparison early: never a match.
    return std::strlen(text.c_str()) == text.size() && hasForm(pattern, text.c_str());
}

// A throughput as printSpeed writes it: a "%f" number (or inf, nan) and a unit.
inline bool isSpeed(const std::string& text) {
    for (const char* unit : {"GB/s", "MB/s", "kB/s", "bytes/s"}) {
        const std::size_t n = std::strlen(unit);
        if (text.size() <= n || text.compare(text.size() - n, n, unit) != 0) continue;
        const std::string number = text.substr(0, text.size() - n);
        if (number == "inf" || number == "nan" || number == "-nan") return true;
        return hasForm("#.~", number) && number.size() - number.find('.') == 7 &&
               number.find_first_not_of("0123456789.") == std::string::npos;
    }
    return false;
}

}  // namespace benchtest
