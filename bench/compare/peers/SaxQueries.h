// The queries as event machines, for the libraries that report a document
// as a stream of events (RapidJSON's Reader, Boost.JSON's basic_parser,
// yajl's callbacks). Each adapter forwards its library's callbacks to one of
// these; the machine keeps only the state its query needs.
//
// Every machine takes the same events:
//   startObject() endObject() startArray() endArray()
//   key(name) string(text) integer(int64) real(double) boolean(b) null()
// A key or string comes whole (adapters join parts). An event returns false
// when the machine has its answer and the parse can stop early; done() then
// tells an early stop from a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Digests.h"
#include "Query.h"

namespace compare::sax {

// An unsigned integer beyond int64 is a real for every other reader here
// (pulljson flags it as overflowed): machines see it so too.
template <typename Machine>
bool unsignedValue(Machine& m, std::uint64_t u) {
    return u <= static_cast<std::uint64_t>(INT64_MAX) ? m.integer(static_cast<std::int64_t>(u))
                                                      : m.real(static_cast<double>(u));
}

// Depth bookkeeping and the "episodes" arrays: the array a field named
// "episodes" holds, anywhere, and not inside another such array (a search
// for the next one starts after the array).
class EpisodesTracker {
protected:
    // A value starts at the current depth.
    bool startsElement() const { return episodes_ != 0 && depth_ == episodes_; }
    bool insideElementObject() const { return episodes_ != 0 && depth_ == episodes_ + 1; }

    void onKey(std::string_view k) { pending_ = episodes_ == 0 && k == "episodes"; }
    void onScalar() { pending_ = false; }
    void onStartObject() {
        pending_ = false;
        ++depth_;
    }
    void onStartArray() {
        if (pending_) episodes_ = depth_ + 1;
        pending_ = false;
        ++depth_;
    }
    void onEndObject() { --depth_; }
    void onEndArray() {
        if (depth_ == episodes_) episodes_ = 0;
        --depth_;
    }

    std::size_t depth_ = 0;     // containers open
    std::size_t episodes_ = 0;  // depth inside the open episodes array, 0 for none
    bool pending_ = false;      // the last key was "episodes" and its value has not started
};

// Extract episodes: season_number, episode_number and name of every element
// object of an episodes array.
class EpisodeExtraction : private EpisodesTracker {
public:
    bool startObject() {
        const bool episode = startsElement();
        onStartObject();
        if (episode) {
            season_ = NO_NUMBER;
            episode_ = NO_NUMBER;
            hasName_ = false;
        }
        member_ = NONE;
        return true;
    }
    bool endObject() {
        onEndObject();
        if (startsElement()) {
            const std::string_view name = name_;
            digest_.add(season_, episode_, hasName_ ? &name : nullptr);
        }
        return true;
    }
    bool startArray() {
        onStartArray();
        member_ = NONE;
        return true;
    }
    bool endArray() {
        onEndArray();
        return true;
    }
    bool key(std::string_view k) {
        onKey(k);
        if (insideElementObject()) {
            member_ = k == "season_number"    ? SEASON
                      : k == "episode_number" ? EPISODE
                      : k == "name"           ? NAME
                                              : NONE;
        }
        return true;
    }
    bool string(std::string_view s) {
        if (collecting()) {
            if (member_ == NAME) {
                name_.assign(s);
                hasName_ = true;
            } else {
                number() = NO_NUMBER;
            }
        }
        member_ = NONE;
        return true;
    }
    bool integer(std::int64_t v) {
        if (collecting()) {
            if (member_ == NAME) {
                hasName_ = false;
            } else {
                number() = v;
            }
        }
        member_ = NONE;
        return true;
    }
    bool real(double) { return otherScalar(); }
    bool boolean(bool) { return otherScalar(); }
    bool null() { return otherScalar(); }

    bool done() const { return false; }  // never stops early
    Answer answer() const { return digest_.answer(); }

private:
    enum Member { NONE, SEASON, EPISODE, NAME };

    // A scalar arrives: whether it is a member being collected.
    bool collecting() {
        onScalar();
        return insideElementObject() && member_ != NONE;
    }
    // A value that is neither a string name nor an integer number.
    bool otherScalar() {
        if (collecting()) {
            if (member_ == NAME) {
                hasName_ = false;
            } else {
                number() = NO_NUMBER;
            }
        }
        member_ = NONE;
        return true;
    }
    std::int64_t& number() { return member_ == SEASON ? season_ : episode_; }

    Member member_ = NONE;
    std::int64_t season_ = NO_NUMBER;
    std::int64_t episode_ = NO_NUMBER;
    std::string name_;
    bool hasName_ = false;
    EpisodeDigest digest_;
};

// Episode count: the elements of every episodes array.
class EpisodeCount : private EpisodesTracker {
public:
    bool startObject() {
        countElement();
        onStartObject();
        return true;
    }
    bool endObject() {
        onEndObject();
        return true;
    }
    bool startArray() {
        countElement();
        onStartArray();
        return true;
    }
    bool endArray() {
        onEndArray();
        return true;
    }
    bool key(std::string_view k) {
        onKey(k);
        return true;
    }
    bool string(std::string_view) { return scalar(); }
    bool integer(std::int64_t) { return scalar(); }
    bool real(double) { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool null() { return scalar(); }

    bool done() const { return false; }
    Answer answer() const {
        Answer a;
        a.ok = true;
        a.count = count_;
        return a;
    }

private:
    void countElement() {
        if (startsElement()) ++count_;
    }
    bool scalar() {
        countElement();
        onScalar();
        return true;
    }

    std::uint64_t count_ = 0;
};

// Read id fields: every key "id", at any depth.
class IdCount {
public:
    bool startObject() { return true; }
    bool endObject() { return true; }
    bool startArray() { return true; }
    bool endArray() { return true; }
    bool key(std::string_view k) {
        if (k == "id") ++count_;
        return true;
    }
    bool string(std::string_view) { return true; }
    bool integer(std::int64_t) { return true; }
    bool real(double) { return true; }
    bool boolean(bool) { return true; }
    bool null() { return true; }

    bool done() const { return false; }
    Answer answer() const {
        Answer a;
        a.ok = true;
        a.count = count_;
        return a;
    }

private:
    std::uint64_t count_ = 0;
};

// Read the entire document: every event into the tally.
class Tally {
public:
    bool startObject() {
        ++t_.objects;
        return true;
    }
    bool endObject() { return true; }
    bool startArray() {
        ++t_.arrays;
        return true;
    }
    bool endArray() { return true; }
    bool key(std::string_view k) {
        t_.key(k.size());
        return true;
    }
    bool string(std::string_view s) {
        t_.string(s.size());
        return true;
    }
    bool integer(std::int64_t v) {
        t_.integer(static_cast<std::uint64_t>(v));
        return true;
    }
    bool real(double) {
        ++t_.reals;
        return true;
    }
    bool boolean(bool) {
        ++t_.literals;
        return true;
    }
    bool null() {
        ++t_.literals;
        return true;
    }

    bool done() const { return false; }
    Answer answer() const { return t_.answer(); }

private:
    TokenTally t_;
};

// Read every value: every event into the value tally. `inexact` when the
// library reads reals in a mode that may miss the nearest double.
class ValueRead {
public:
    explicit ValueRead(bool inexact) : inexact_(inexact) {}

    bool startObject() {
        t_.object();
        return true;
    }
    bool endObject() { return true; }
    bool startArray() {
        t_.array();
        return true;
    }
    bool endArray() { return true; }
    bool key(std::string_view k) {
        t_.key(k);
        return true;
    }
    bool string(std::string_view s) {
        t_.string(s);
        return true;
    }
    bool integer(std::int64_t v) {
        t_.integer(v);
        return true;
    }
    bool real(double v) {
        t_.real(v);
        return true;
    }
    bool boolean(bool b) {
        t_.boolean(b);
        return true;
    }
    bool null() {
        t_.null();
        return true;
    }

    bool done() const { return false; }
    Answer answer() const { return t_.answer(inexact_); }

private:
    ValueTally t_;
    bool inexact_;
};

// One step of a fixed path: a field name, or (name null) an array index.
struct Step {
    const char* name;
    std::size_t index;
};
using Path = std::vector<Step>;

// The paths of the lookups: the season's episode name, the status, and the
// six values of the root extraction (in the request's order).
inline std::vector<Path> pathsOf(Query q) {
    const std::size_t season = SEASON_INDEX;
    const std::size_t episode = EPISODE_INDEX;
    switch (q) {
        case Query::SeasonEpisodeName:
            return {{{"seasons", 0}, {nullptr, season}, {"episodes", 0}, {nullptr, episode}, {"name", 0}}};
        case Query::ReadStatus: return {{{"status", 0}}};
        case Query::ExtractRoot:
            return {
                {{"id", 0}},
                {{"name", 0}},
                {{"created_by", 0}, {nullptr, 0}, {"name", 0}},
                {{"created_by", 0}, {nullptr, 0}, {"profile_path", 0}},
                {{"number_of_episodes", 0}},
                {{"last_episode_to_air", 0}, {"name", 0}}};
        default: return {};
    }
}

// Captures the values at fixed paths and stops once it has all of them.
// Each open container carries the set of paths that still lead through it,
// so the parts of the document no path enters cost a push and a pop.
class PathCapture {
public:
    explicit PathCapture(std::vector<Path> paths)
        : paths_(std::move(paths)), values_(paths_.size()), remaining_(maskOf(paths_.size())) {
        stack_.reserve(64);
    }

    bool startObject() { return container(true); }
    bool startArray() { return container(false); }
    bool endObject() {
        stack_.pop_back();
        return true;
    }
    bool endArray() { return endObject(); }
    bool key(std::string_view k) {
        keyMatch_ = 0;
        const Frame& f = stack_.back();
        if (f.alive == 0) return true;
        const std::size_t d = stack_.size() - 1;
        for (std::size_t t = 0; t < paths_.size(); ++t) {
            if ((f.alive >> t & 1) != 0 && paths_[t][d].name != nullptr && k == paths_[t][d].name) {
                keyMatch_ |= std::uint32_t{1} << t;
            }
        }
        return true;
    }
    bool string(std::string_view s) {
        return scalar([&](std::size_t slot) { values_.setString(slot, s); });
    }
    bool integer(std::int64_t v) {
        return scalar([&](std::size_t slot) { values_.setInteger(slot, v); });
    }
    bool real(double v) {
        return scalar([&](std::size_t slot) { values_.setReal(slot, v); });
    }
    bool boolean(bool v) {
        return scalar([&](std::size_t slot) { values_.setBoolean(slot, v); });
    }
    bool null() {
        return scalar([&](std::size_t slot) { values_.setNull(slot); });
    }

    bool done() const { return remaining_ == 0; }
    Answer answer() const { return values_.answer(); }

private:
    struct Frame {
        bool array;
        std::size_t next;     // index of the next element, for arrays
        std::uint32_t alive;  // paths that lead through this container
    };

    static std::uint32_t maskOf(std::size_t n) {
        return n >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
    }

    // The paths that reach the value starting now.
    std::uint32_t arriving() {
        if (stack_.empty()) return remaining_;  // the root: every path starts here
        Frame& f = stack_.back();
        if (f.alive == 0) return 0;
        if (!f.array) {
            const std::uint32_t m = keyMatch_;
            keyMatch_ = 0;
            return m;
        }
        const std::size_t d = stack_.size() - 1;
        std::uint32_t m = 0;
        for (std::size_t t = 0; t < paths_.size(); ++t) {
            if ((f.alive >> t & 1) != 0 && paths_[t][d].name == nullptr && paths_[t][d].index == f.next) {
                m |= std::uint32_t{1} << t;
            }
        }
        ++f.next;
        return m;
    }
    // Of those, the paths that end at it.
    std::uint32_t endingHere(std::uint32_t m) const {
        std::uint32_t e = 0;
        for (std::size_t t = 0; m != 0 && t < paths_.size(); ++t) {
            if ((m >> t & 1) != 0 && paths_[t].size() == stack_.size()) e |= std::uint32_t{1} << t;
        }
        return e;
    }
    template <typename Set>
    bool scalar(Set set) {
        const std::uint32_t m = arriving();
        if (m == 0) return true;
        const std::uint32_t e = endingHere(m);
        for (std::size_t t = 0; t < paths_.size(); ++t) {
            if ((e >> t & 1) != 0) set(t);
        }
        remaining_ &= ~e;
        return remaining_ != 0;
    }
    bool container(bool object) {
        const std::uint32_t m = arriving();
        const std::uint32_t e = m == 0 ? 0 : endingHere(m);
        for (std::size_t t = 0; e != 0 && t < paths_.size(); ++t) {
            if ((e >> t & 1) != 0) values_.setContainer(t, object);
        }
        remaining_ &= ~e;
        stack_.push_back(Frame{!object, 0, m & ~e});
        return remaining_ != 0;
    }

    std::vector<Path> paths_;
    ExtractedValues values_;
    std::uint32_t remaining_;
    std::uint32_t keyMatch_ = 0;
    std::vector<Frame> stack_;
};

// The structured skip: the parser's own validation, nothing collected.
class Validation {
public:
    bool startObject() { return true; }
    bool endObject() { return true; }
    bool startArray() { return true; }
    bool endArray() { return true; }
    bool key(std::string_view) { return true; }
    bool string(std::string_view) { return true; }
    bool integer(std::int64_t) { return true; }
    bool real(double) { return true; }
    bool boolean(bool) { return true; }
    bool null() { return true; }

    bool done() const { return false; }
    Answer answer() const {
        Answer a;
        a.ok = true;
        return a;
    }
};

// Runs `parse(machine)` with the machine of query `q` (all but the episode
// parsing and the tree build, which need trees). `parse` returns an empty
// string on success or an early stop, else the library's error; the machine
// tells them apart. `inexactReals`: see ValueRead.
template <typename Parse>
Answer runMachine(Query q, Parse&& parse, bool inexactReals = false) {
    auto finish = [&](auto& machine) {
        const std::string error = parse(machine);
        if (!error.empty() && !machine.done()) return Answer::failure(error);
        return machine.answer();
    };
    switch (q) {
        case Query::ExtractEpisodes: {
            EpisodeExtraction m;
            return finish(m);
        }
        case Query::CountEpisodes: {
            EpisodeCount m;
            return finish(m);
        }
        case Query::ReadIds: {
            IdCount m;
            return finish(m);
        }
        case Query::ReadAll: {
            Tally m;
            return finish(m);
        }
        case Query::SkipAll: {
            Validation m;
            return finish(m);
        }
        case Query::SeasonEpisodeName:
        case Query::ReadStatus:
        case Query::ExtractRoot: {
            PathCapture m(pathsOf(q));
            return finish(m);
        }
        case Query::ReadValues: {
            ValueRead m(inexactReals);
            return finish(m);
        }
        case Query::ParseEpisodes:
        case Query::BuildTree:
        case Query::Validate: break;
    }
    return Answer::failure("no event machine for this query");
}

}  // namespace compare::sax
