// RapidJSON: its SAX Reader over an in-memory StringStream and over a
// FileReadStream with a 64 KiB buffer, one handler per query. The episode
// parsing needs trees, which RapidJSON builds as a Document of the whole
// text; the episodes are then found in it. The any-shape queries parse with
// kParseFullPrecisionFlag: without it the Reader may miss the nearest
// double (it reads -122.41941550000001 one unit off), with it every real is
// correctly rounded.
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2) && !defined(RAPIDJSON_SSE42)
#define RAPIDJSON_SSE2  // whitespace skipping by vector: what a tuned build turns on
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include "Digests.h"
#include "peers/Peers.h"
#include "peers/SaxQueries.h"

namespace compare {

namespace {

constexpr std::size_t READ_BUFFER_SIZE = 64 * 1024;

// Forwards the Reader's events to a query machine.
template <typename Machine>
struct Handler {
    // Borrowed from runMachine, which owns the machine and asks it for done() and answer() after
    // the parse, so the handler keeps no state of its own.
    Machine& m;

    // The machine's return value goes straight to the Reader: false ends the parse with a
    // termination error, which is how PathCapture stops once it has its last value.
    bool Null() { return m.null(); }
    bool Bool(bool b) { return m.boolean(b); }
    bool Int(int i) { return m.integer(i); }
    bool Uint(unsigned u) { return m.integer(u); }
    bool Int64(std::int64_t i) { return m.integer(i); }
    // The Reader sends any non-negative number too big for 32 bits here, so most still fit int64:
    // 5000000000 reaches the machine as an integer, 9223372036854775808 as a real.
    bool Uint64(std::uint64_t u) { return sax::unsignedValue(m, u); }
    bool Double(double d) { return m.real(d); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) {
        return true;
    }  // only with kParseNumbersAsStringsFlag
    // The view covers text the Reader has decoded for this call only; a machine that needs it
    // later must copy it, as EpisodeExtraction does with the name.
    bool String(const char* s, rapidjson::SizeType n, bool) { return m.string({s, n}); }
    bool StartObject() { return m.startObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return m.key({s, n}); }
    bool EndObject(rapidjson::SizeType) { return m.endObject(); }
    bool StartArray() { return m.startArray(); }
    bool EndArray(rapidjson::SizeType) { return m.endArray(); }
};

std::string parseError(rapidjson::ParseErrorCode code, std::size_t offset) {
    return std::string(rapidjson::GetParseError_En(code)) + " at byte " + std::to_string(offset);
}

// --- episode parsing over a Document ---------------------------------------

void digestEpisode(const rapidjson::Value& e, EpisodeTreeDigest& digest) {
    // An element that is not an object is still added, with 0 members, NO_NUMBER and no name.
    std::uint64_t members = 0;
    std::int64_t id = NO_NUMBER;
    std::string_view name;
    bool hasName = false;
    if (e.IsObject()) {
        members = e.MemberCount();
        const auto idMember = e.FindMember("id");
        // FindMember yields the first member of that name, so with duplicate ids the first
        // decides. An id such as 7.0 or "7" fails IsInt64 and stays NO_NUMBER.
        if (idMember != e.MemberEnd() && idMember->value.IsInt64()) id = idMember->value.GetInt64();
        const auto nameMember = e.FindMember("name");
        if (nameMember != e.MemberEnd() && nameMember->value.IsString()) {
            name = std::string_view(nameMember->value.GetString(), nameMember->value.GetStringLength());
            hasName = true;
        }
    }
    digest.add(members, id, hasName ? &name : nullptr);
}

// Every array held by a member "episodes", in document order.
void findEpisodes(const rapidjson::Value& v, EpisodeTreeDigest& digest) {
    // Recurses once per nesting level; a scalar ends the descent.
    if (v.IsObject()) {
        for (const auto& m : v.GetObject()) {
            // The elements of a matched array are digested but not searched, so an "episodes"
            // array nested inside one is not found, the same rule EpisodesTracker follows. An
            // "episodes" member holding an object is searched like any other.
            if (m.value.IsArray() && m.name == "episodes") {
                for (const auto& e : m.value.GetArray())
                    digestEpisode(e, digest);
            } else {
                findEpisodes(m.value, digest);
            }
        }
    } else if (v.IsArray()) {
        for (const auto& e : v.GetArray())
            findEpisodes(e, digest);
    }
}

// --- the any-shape queries -------------------------------------------------

constexpr unsigned EXACT_REALS = rapidjson::kParseFullPrecisionFlag;

void tallyTree(const rapidjson::Value& v, ValueTally& t) {
    switch (v.GetType()) {
        case rapidjson::kObjectType:
            // The container is tallied before its contents and each key before its value, the
            // order in which ValueRead gets the same events from the Reader.
            t.object();
            for (const auto& m : v.GetObject()) {
                t.key(std::string_view(m.name.GetString(), m.name.GetStringLength()));
                tallyTree(m.value, t);
            }
            break;
        case rapidjson::kArrayType:
            t.array();
            for (const auto& e : v.GetArray())
                tallyTree(e, t);
            break;
        case rapidjson::kStringType: t.string(std::string_view(v.GetString(), v.GetStringLength())); break;
        case rapidjson::kNumberType:
            // Int64 is tested first because a small non-negative number satisfies both tests: 5
            // must count as an integer, and only values from 9223372036854775808 up fall through
            // to the real branch, as in sax::unsignedValue.
            if (v.IsInt64()) {
                t.integer(v.GetInt64());
            } else if (v.IsUint64()) {
                t.real(static_cast<double>(v.GetUint64()));  // beyond int64
            } else {
                t.real(v.GetDouble());
            }
            break;
        case rapidjson::kTrueType: t.boolean(true); break;
        case rapidjson::kFalseType: t.boolean(false); break;
        case rapidjson::kNullType: t.null(); break;
    }
}

template <typename Stream>
Answer buildTree(Stream& stream) {
    rapidjson::Document d;
    d.ParseStream<EXACT_REALS>(stream);
    if (d.HasParseError()) return Answer::failure(parseError(d.GetParseError(), d.GetErrorOffset()));
    ValueTally t;
    tallyTree(d, t);
    // False means the reals are not inexact, which holds only while the parse above uses
    // EXACT_REALS.
    return t.answer(false);
}

// The SAX queries; the any-shape read with exact reals.
template <typename Stream>
Answer runSax(rapidjson::Reader& reader, Query q, Stream& stream) {
    // runMachine builds the machine for q and calls this lambda with it; an empty string reports
    // success.
    return sax::runMachine(q, [&](auto& machine) {
        Handler<std::remove_reference_t<decltype(machine)>> handler{machine};
        // Parse flags are template arguments, hence two calls. ReadValues must keep the exact one,
        // since runMachine is left at its default of inexactReals false.
        const rapidjson::ParseResult r = q == Query::ReadValues ? reader.Parse<EXACT_REALS>(stream, handler)
                                                                : reader.Parse(stream, handler);
        // An early stop also comes back as an error text here; runMachine ignores it when the
        // machine is done().
        return r ? std::string() : parseError(r.Code(), r.Offset());
    });
}

// The Reader with its encoding check and no handler work: the validation
// RapidJSON offers. The count is the bytes checked.
template <typename Stream>
Answer validate(rapidjson::Reader& reader, Stream& stream) {
    rapidjson::BaseReaderHandler<> handler;
    // Without this flag the Reader lets malformed UTF-8 inside strings pass.
    const rapidjson::ParseResult r = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    if (!r) return Answer::failure(parseError(r.Code(), r.Offset()));
    Answer a;
    a.ok = true;
    // A successful parse has consumed the whitespace after the root too, so the position is the
    // full length of the text.
    a.count = stream.Tell();
    a.text = "valid";
    return a;
}

template <typename Stream>
Answer parseEpisodes(Stream& stream) {
    rapidjson::Document d;
    // Default flags suffice: the digest takes member counts, integer ids and names, no reals.
    d.ParseStream(stream);
    if (d.HasParseError()) return Answer::failure(parseError(d.GetParseError(), d.GetErrorOffset()));
    EpisodeTreeDigest digest;
    findEpisodes(d, digest);
    return digest.answer();
}

// --- the two adapters ----------------------------------------------------------

class RapidJsonMemoryPeer : public Peer {
public:
    const char* key() const override { return "rapidjson-mem"; }
    const char* title() const override { return "RapidJSON (memory)"; }
    bool readsMemory() const override { return true; }
    bool supports(Query) const override { return true; }
    Answer run(Query q, const Document& document) override {
        if (document.data == nullptr) return Answer::failure("document not loaded");
        // No length is passed: the stream ends at the first zero byte, so data must be
        // zero-terminated.
        rapidjson::StringStream stream(document.data);
        // These three queries have no event machine and must be taken out before runSax, which
        // would answer them with a failure.
        if (q == Query::Validate) return validate(reader_, stream);
        if (q == Query::ParseEpisodes) return parseEpisodes(stream);
        if (q == Query::BuildTree) return buildTree(stream);
        return runSax(reader_, q, stream);
    }

private:
    rapidjson::Reader reader_;  // kept: its stack is reused
};

class RapidJsonFilePeer : public Peer {
public:
    const char* key() const override { return "rapidjson-file"; }
    const char* title() const override { return "RapidJSON (FileReadStream)"; }
    bool readsMemory() const override { return false; }
    bool supports(Query) const override { return true; }
    Answer run(Query q, const Document& document) override {
        // Binary mode keeps the byte offsets in errors and the validated count true to the file.
        std::FILE* file = std::fopen(document.path, "rb");
        if (file == nullptr) return Answer::failure(std::string("cannot open ") + document.path);
        // The stream borrows both the file and the buffer, so closing the file stays with this
        // method.
        rapidjson::FileReadStream stream(file, buffer_, sizeof buffer_);
        // The branches assign instead of returning, so that one fclose serves them all.
        Answer a;
        if (q == Query::Validate) {
            a = validate(reader_, stream);
        } else if (q == Query::ParseEpisodes) {
            a = parseEpisodes(stream);
        } else if (q == Query::BuildTree) {
            a = buildTree(stream);
        } else {
            a = runSax(reader_, q, stream);
        }
        std::fclose(file);
        return a;
    }

private:
    rapidjson::Reader reader_;
    // Part of the object, so it lives on the heap with the peer rather than on the stack; each run
    // overwrites it, so one peer can serve only one run at a time.
    char buffer_[READ_BUFFER_SIZE];
};

}  // namespace

// The peer classes are local to this source; callers reach them only through these two functions,
// as Peer.
std::unique_ptr<Peer> makeRapidJsonMemoryPeer() { return std::make_unique<RapidJsonMemoryPeer>(); }
std::unique_ptr<Peer> makeRapidJsonFilePeer() { return std::make_unique<RapidJsonFilePeer>(); }

}  // namespace compare
