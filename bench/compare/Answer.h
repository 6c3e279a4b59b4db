// What one query found in the document, in a form that every library can
// produce and that two runs can compare: a count, a checksum of the values
// behind it, and the text of the values the query extracts.
#pragma once

#include <cstdint>
#include <string>

namespace compare {

struct Answer {
    bool ok = false;             // the query ran to its end without an error
    std::uint64_t count = 0;     // episodes, fields, tokens: what the query counts
    std::uint64_t checksum = 0;  // of the values behind the count
    std::string text;            // extracted values, or a breakdown of the count
    std::string error;           // why ok is false; not compared

    static Answer failure(std::string why) {
        Answer a;
        a.error = std::move(why);
        return a;
    }
};

// ok, count, checksum and text all agree.
bool sameAnswer(const Answer& a, const Answer& b);

// One line for people: "count=… checksum=… text=…", or the error.
std::string describe(const Answer& a);

// One line for the child process of the memory mode to hand its answer back
// to the parent, and its inverse. False when the line is not one.
std::string serialize(const Answer& a);
bool deserialize(const std::string& line, Answer& a);

}  // namespace compare
