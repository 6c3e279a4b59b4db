// Boost.JSON: basic_parser with a handler per query over the whole text in
// memory. The episode parsing builds the library's value tree of the whole
// document with a monotonic resource, as the library advises for one-shot
// trees, and finds the episodes in it.
//
// Boost.JSON 1.81 has no mode that rounds every real to the nearest double
// (it reads -122.41941550000001 one unit off); its answers to the any-shape
// queries are marked inexact, their reals compared within a tolerance.
#include <string>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "Digests.h"
#include "peers/Peers.h"
#include "peers/SaxQueries.h"

namespace compare {

namespace {

using boost::json::error_code;
using boost::json::string_view;

// Forwards the parser's events to a query machine. Keys and strings split
// across buffer boundaries or escape runs arrive in parts and are joined.
template <typename Machine>
struct Handler {
    // Converted to std::size_t, -1 is the largest value, so these limits refuse no document for
    // its size.
    static constexpr std::size_t max_array_size = -1;
    static constexpr std::size_t max_object_size = -1;
    static constexpr std::size_t max_string_size = -1;
    static constexpr std::size_t max_key_size = -1;

    // Not owned. It must be set before parsing starts, since the callbacks use it without a check.
    Machine* m = nullptr;
    // The parts of a key or string received so far. Empty means that the closing event carries the
    // whole text.
    std::string keyParts;
    std::string stringParts;

    // A machine that has its answer stops the parser; the parser then
    // reports this error, which the adapter recognises.
    static bool stop(bool goOn, error_code& ec) {
        // The parser expects a callback that returns false to have set the error code.
        if (!goOn) ec = boost::system::errc::make_error_code(boost::system::errc::operation_canceled);
        return goOn;
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_array_begin(error_code& ec) { return stop(m->startArray(), ec); }
    bool on_array_end(std::size_t, error_code& ec) { return stop(m->endArray(), ec); }
    bool on_object_begin(error_code& ec) { return stop(m->startObject(), ec); }
    bool on_object_end(std::size_t, error_code& ec) { return stop(m->endObject(), ec); }
    // Parts are only collected here; the machine is called once per string, when on_string brings
    // the last piece. Parts "ab" and then a final "cd" reach it as "abcd".
    bool on_string_part(string_view s, std::size_t, error_code&) {
        stringParts.append(s.data(), s.size());
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code& ec) {
        // The usual case: a string in one piece is passed on as a view, without a copy.
        if (stringParts.empty()) return stop(m->string({s.data(), s.size()}), ec);
        stringParts.append(s.data(), s.size());
        const bool goOn = m->string(stringParts);
        // Cleared whether or not the machine goes on; otherwise the next string would begin with
        // this one's text.
        stringParts.clear();
        return stop(goOn, ec);
    }
    bool on_key_part(string_view s, std::size_t, error_code&) {
        keyParts.append(s.data(), s.size());
        return true;
    }
    // Joins keys as on_string joins strings, in a buffer of its own.
    bool on_key(string_view s, std::size_t, error_code& ec) {
        if (keyParts.empty()) return stop(m->key({s.data(), s.size()}), ec);
        keyParts.append(s.data(), s.size());
        const bool goOn = m->key(keyParts);
        keyParts.clear();
        return stop(goOn, ec);
    }
    // The digits can be ignored, because the number arrives converted in on_int64, on_uint64 or
    // on_double.
    bool on_number_part(string_view, error_code&) { return true; }
    bool on_int64(std::int64_t i, string_view, error_code& ec) { return stop(m->integer(i), ec); }
    // The parser uses this event for integers too large for int64.
    bool on_uint64(std::uint64_t u, string_view, error_code& ec) {
        return stop(sax::unsignedValue(*m, u), ec);
    }
    bool on_double(double d, string_view, error_code& ec) { return stop(m->real(d), ec); }
    bool on_bool(bool b, error_code& ec) { return stop(m->boolean(b), ec); }
    bool on_null(error_code& ec) { return stop(m->null(), ec); }
    // The parser requires the comment callbacks to exist, though its default options do not accept
    // comments.
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }
};

// --- episode parsing over a value tree ---------------------------------------

void digestEpisode(const boost::json::value& e, EpisodeTreeDigest& digest) {
    // An element that is not an object is still added, with 0 members, no number and no name.
    std::uint64_t members = 0;
    std::int64_t id = NO_NUMBER;
    std::string_view name;
    bool hasName = false;
    if (const boost::json::object* o = e.if_object()) {
        members = o->size();
        // An id that is missing, not an integer or above INT64_MAX stays NO_NUMBER.
        if (const boost::json::value* v = o->if_contains("id")) {
            if (v->is_int64()) {
                id = v->get_int64();
            } else if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
                id = static_cast<std::int64_t>(v->get_uint64());
            }
        }
        if (const boost::json::value* v = o->if_contains("name")) {
            if (const boost::json::string* s = v->if_string()) {
                // A view into the tree's own text, valid only while the tree lives.
                name = std::string_view(s->data(), s->size());
                hasName = true;
            }
        }
    }
    // The null pointer tells a missing or non-string name from an empty one.
    digest.add(members, id, hasName ? &name : nullptr);
}

// Searches depth first. The elements of an "episodes" array are digested but not searched further,
// so an array of that name inside an episode is not found. An "episodes" member that is not an
// array is searched like any other value, and scalars end the recursion.
void findEpisodes(const boost::json::value& v, EpisodeTreeDigest& digest) {
    if (const boost::json::object* o = v.if_object()) {
        for (const boost::json::key_value_pair& kv : *o) {
            if (kv.value().is_array() && kv.key() == "episodes") {
                for (const boost::json::value& e : kv.value().get_array())
                    digestEpisode(e, digest);
            } else {
                findEpisodes(kv.value(), digest);
            }
        }
    } else if (const boost::json::array* a = v.if_array()) {
        for (const boost::json::value& e : *a)
            findEpisodes(e, digest);
    }
}

// --- the any-shape queries -------------------------------------------------

// The depth pulljson's trees allow: the default of 32 would refuse
// documents the other libraries read.
boost::json::parse_options deepOptions() {
    boost::json::parse_options options;
    // Also bounds the recursion of tallyTree, which goes one call deeper for each level of
    // nesting.
    options.max_depth = 1000;
    return options;
}

// Visits each container before its contents and each key before its value.
void tallyTree(const boost::json::value& v, ValueTally& t) {
    switch (v.kind()) {
        case boost::json::kind::object:
            t.object();
            for (const boost::json::key_value_pair& kv : v.get_object()) {
                t.key(std::string_view(kv.key().data(), kv.key().size()));
                tallyTree(kv.value(), t);
            }
            break;
        case boost::json::kind::array:
            t.array();
            for (const boost::json::value& e : v.get_array())
                tallyTree(e, t);
            break;
        case boost::json::kind::string:
            t.string(std::string_view(v.get_string().data(), v.get_string().size()));
            break;
        case boost::json::kind::int64: t.integer(v.get_int64()); break;
        case boost::json::kind::uint64: {
            const std::uint64_t u = v.get_uint64();
            // Integers are tallied by value, not by the library's choice of kind: up to
            // 9223372036854775807 they count as integers, above that as reals. The conversion
            // rounds, so 18446744073709551615 becomes 18446744073709551616.0.
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) {
                t.integer(static_cast<std::int64_t>(u));
            } else {
                t.real(static_cast<double>(u));
            }
            break;
        }
        case boost::json::kind::double_: t.real(v.get_double()); break;
        case boost::json::kind::bool_: t.boolean(v.get_bool()); break;
        case boost::json::kind::null: t.null(); break;
    }
}

// Takes one of three routes: a tally of the whole tree, a search of the tree for episodes, or
// events streamed into a query machine. It has no fields, so every run parses the text anew and
// pays the full cost.
class BoostJsonPeer : public Peer {
public:
    const char* key() const override { return "boost"; }
    const char* title() const override { return "Boost.JSON"; }
    bool readsMemory() const override { return true; }

    Answer run(Query q, const Document& document) override {
        if (document.data == nullptr) return Answer::failure("document not loaded");
        if (q == Query::BuildTree) {
            // The tree's memory comes from this resource, so it is declared before root: locals
            // are destroyed in reverse order, and the tree must go first.
            boost::json::monotonic_resource resource;
            error_code ec;
            const boost::json::value root =
                boost::json::parse(string_view(document.data, document.size), ec, &resource, deepOptions());
            if (ec) return Answer::failure(ec.message());
            ValueTally t;
            tallyTree(root, t);
            return t.answer(true);
        }
        if (q == Query::ParseEpisodes) {
            boost::json::monotonic_resource resource;
            error_code ec;
            // Parsed with the default options, so nesting deeper than 32 levels is an error here,
            // although BuildTree would accept it.
            const boost::json::value root =
                boost::json::parse(string_view(document.data, document.size), ec, &resource);
            if (ec) return Answer::failure(ec.message());
            EpisodeTreeDigest digest;
            findEpisodes(root, digest);
            return digest.answer();
        }
        // Of the streamed queries, only this one gets the deeper nesting limit; the others keep
        // the default.
        const bool anyShape = q == Query::ReadValues;
        return sax::runMachine(
            q,
            [&](auto& machine) {
                // The machine is taken by reference, so decltype gives a reference type; Handler
                // needs the plain type to form its pointer. Each machine type gets a parser of its
                // own.
                boost::json::basic_parser<Handler<std::remove_reference_t<decltype(machine)>>> parser(
                    anyShape ? deepOptions() : boost::json::parse_options{});
                parser.handler().m = &machine;
                error_code ec;
                // The whole text goes in at once, and false says that no more follows, so a
                // document cut short is an error instead of a wait for further input.
                parser.write_some(false, document.data, document.size, ec);
                // A machine that stopped early also yields a message, that of operation_canceled,
                // so a non-empty result does not by itself mean bad input.
                return ec ? ec.message() : std::string();
            },
            true);
    }
};

}  // namespace

std::unique_ptr<Peer> makeBoostJsonPeer() { return std::make_unique<BoostJsonPeer>(); }

}  // namespace compare
