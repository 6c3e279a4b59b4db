// simdjson's On-Demand API over the loaded text (which carries the padding
// simdjson reads past the end). The parser is kept between runs, as the
// library advises, so that its buffers are allocated once. Descendant
// searches walk the document; On-Demand skips every value they do not
// enter. The episode parsing takes each episode's text and parses it with
// the DOM parser, the library's tree; the tree build parses the whole text
// with it. simdjson rounds every real to the nearest double. simdjson 3.0.1
// refuses integers outside [-2^63, 2^64) as numbers; reading every value
// reads them with get_double(), its DOM cannot hold them at all.
#include <string>

#include <simdjson.h>

#include "Digests.h"
#include "peers/Peers.h"

namespace compare {

namespace {

namespace od = simdjson::ondemand;

// run() tells simdjson that DOCUMENT_PADDING bytes may be read after the text. If the library's
// own requirement were larger, its block reads could pass the end of the buffer, so the build
// stops instead.
static_assert(
    simdjson::SIMDJSON_PADDING <= DOCUMENT_PADDING, "the loaded document carries simdjson's padding");

// --- descendant walks ------------------------------------------------------------

// Calls onEpisodes(array) for every array held by a field "episodes", and
// walks into every other object and array.
template <typename OnEpisodes>
void forEachEpisodes(od::value v, OnEpisodes& onEpisodes) {
    // type() only looks at the value's first character and consumes nothing, so the value can
    // still be opened below. On-Demand values are read forward once, which is why each child is
    // either handed over or walked, not both.
    switch (v.type()) {
        case od::json_type::object:
            for (od::field field : v.get_object()) {
                const bool episodes = field.key() == "episodes";
                od::value child = field.value();
                // An "episodes" field that holds something other than an array is walked like any
                // other value. An array that is handed over is not searched here for further
                // "episodes" inside it.
                if (episodes && child.type() == od::json_type::array) {
                    onEpisodes(child.get_array());
                } else {
                    forEachEpisodes(child, onEpisodes);
                }
            }
            break;
        case od::json_type::array:
            for (od::value element : v.get_array())
                forEachEpisodes(element, onEpisodes);
            break;
        default: break;  // scalars are skipped without being parsed
    }
}

void countIds(od::value v, std::uint64_t& count) {
    switch (v.type()) {
        case od::json_type::object:
            for (od::field field : v.get_object()) {
                // The field counts whatever its value is, and the value is then searched as well:
                // {"id":{"id":1}} gives 2.
                if (field.key() == "id") ++count;
                countIds(field.value(), count);
            }
            break;
        case od::json_type::array:
            for (od::value element : v.get_array())
                countIds(element, count);
            break;
        default: break;
    }
}

void tally(od::value v, TokenTally& t) {
    switch (v.type()) {
        case od::json_type::object:
            ++t.objects;
            for (od::field field : v.get_object()) {
                t.key(std::string_view(field.unescaped_key()).size());
                tally(field.value(), t);
            }
            break;
        case od::json_type::array:
            ++t.arrays;
            for (od::value element : v.get_array())
                tally(element, t);
            break;
        case od::json_type::string: t.string(std::string_view(v.get_string()).size()); break;
        case od::json_type::number: {
            const od::number n = v.get_number();
            switch (n.get_number_type()) {
                case od::number_type::signed_integer:
                    // The cast wraps negative numbers: -1 is passed on as 2^64 - 1.
                    t.integer(static_cast<std::uint64_t>(n.get_int64()));
                    break;
                case od::number_type::unsigned_integer:
                    // Above int64: a real for the other readers too.
                    ++t.reals;
                    break;
                case od::number_type::floating_point_number: ++t.reals; break;
            }
            break;
        }
        case od::json_type::boolean:
            // type() judged by the first letter alone. Reading the value checks the whole word,
            // and value() throws if it is not true or false; the result itself is not needed.
            v.get_bool().value();
            ++t.literals;
            break;
        case od::json_type::null:
            // As with booleans, type() has seen only the "n". A word that is not null must end the
            // walk with an error and not be tallied as a literal.
            if (!v.is_null().value()) throw simdjson::simdjson_error(simdjson::N_ATOM_ERROR);
            ++t.literals;
            break;
    }
}

// --- the any-shape queries ---------------------------------------------------

void readNumber(od::value v, ValueTally& t) {
    od::number n;
    // get(n) reports failure without throwing, so an integer that simdjson refuses, such as
    // 18446744073709551616 (2^64), gets a second reading as a double. Text that is no number fails
    // there too, and the conversion throws.
    if (v.get_number().get(n) != simdjson::SUCCESS) {
        t.real(v.get_double());
        return;
    }
    switch (n.get_number_type()) {
        case od::number_type::signed_integer: t.integer(n.get_int64()); break;
        // simdjson uses the unsigned type only above int64's maximum, so from 9223372036854775808
        // on an integer is tallied as a real, rounded to the nearest double.
        case od::number_type::unsigned_integer: t.real(static_cast<double>(n.get_uint64())); break;
        case od::number_type::floating_point_number: t.real(n.get_double()); break;
    }
}

// Makes the same kinds of calls on the tally as tallyTree() does for the DOM, but while still
// parsing: a conversion from a simdjson result throws on malformed text, and run() turns that into
// a failed answer.
void readValue(od::value v, ValueTally& t) {
    switch (v.type()) {
        case od::json_type::object:
            t.object();
            for (od::field field : v.get_object()) {
                t.key(std::string_view(field.unescaped_key()));
                readValue(field.value(), t);
            }
            break;
        case od::json_type::array:
            t.array();
            for (od::value element : v.get_array())
                readValue(element, t);
            break;
        case od::json_type::string: t.string(v.get_string()); break;
        case od::json_type::number: readNumber(v, t); break;
        case od::json_type::boolean: t.boolean(v.get_bool()); break;
        case od::json_type::null:
            if (!v.is_null().value()) throw simdjson::simdjson_error(simdjson::N_ATOM_ERROR);
            t.null();
            break;
    }
}

// The DOM parser has already checked the whole text, so the types here are exact and null needs no
// second look. The elements point into the parser's storage and are valid only until it parses
// again.
void tallyTree(simdjson::dom::element e, ValueTally& t) {
    switch (e.type()) {
        case simdjson::dom::element_type::OBJECT:
            t.object();
            for (simdjson::dom::key_value_pair kv : e.get_object()) {
                t.key(kv.key);
                tallyTree(kv.value, t);
            }
            break;
        case simdjson::dom::element_type::ARRAY:
            t.array();
            for (simdjson::dom::element child : e.get_array())
                tallyTree(child, t);
            break;
        case simdjson::dom::element_type::STRING: t.string(e.get_string()); break;
        case simdjson::dom::element_type::INT64: t.integer(e.get_int64()); break;
        // The DOM's unsigned type holds only what int64 cannot.
        case simdjson::dom::element_type::UINT64: t.real(static_cast<double>(e.get_uint64().value())); break;
        case simdjson::dom::element_type::DOUBLE: t.real(e.get_double()); break;
        case simdjson::dom::element_type::BOOL: t.boolean(e.get_bool()); break;
        case simdjson::dom::element_type::NULL_VALUE: t.null(); break;
    }
}

// A value that is not an integer within int64 gives NO_NUMBER and does not throw: 5 gives 5, while
// "5", 1.5 and null give NO_NUMBER.
std::int64_t integerOr(od::value v) {
    std::int64_t i;
    return v.get_int64().get(i) == simdjson::SUCCESS ? i : NO_NUMBER;
}

void putValue(ExtractedValues& values, std::size_t slot, od::value v) {
    switch (v.type()) {
        case od::json_type::string: values.setString(slot, v.get_string()); break;
        case od::json_type::number: {
            const od::number n = v.get_number();
            // Integers that fit int64 stay exact; larger unsigned ones and reals are stored as
            // doubles. Unlike readNumber() there is no second reading, so an integer that
            // get_number() refuses throws on the line above.
            if (n.is_int64()) {
                values.setInteger(slot, n.get_int64());
            } else {
                values.setReal(slot, n.as_double());
            }
            break;
        }
        case od::json_type::boolean: values.setBoolean(slot, v.get_bool()); break;
        case od::json_type::null: values.setNull(slot); break;
        // Only the kind of container is recorded; its contents are not read.
        case od::json_type::object: values.setContainer(slot, true); break;
        case od::json_type::array: values.setContainer(slot, false); break;
    }
}

void digestEpisodeTree(simdjson::dom::element e, EpisodeTreeDigest& digest) {
    std::uint64_t members = 0;
    std::int64_t id = NO_NUMBER;
    std::string_view name;
    bool hasName = false;
    simdjson::dom::object o;
    // An element that is not an object is still added, with 0 members, NO_NUMBER and no name.
    if (e.get_object().get(o) == simdjson::SUCCESS) {
        for (simdjson::dom::key_value_pair kv : o) {
            // Repeated keys count each time. For {"id":7,"name":"A","id":"x"} the digest gets 3
            // members, id 7, because the later string does not replace it, and the name "A".
            ++members;
            if (kv.key == "id") {
                std::int64_t i;
                if (kv.value.get_int64().get(i) == simdjson::SUCCESS) id = i;
            } else if (kv.key == "name") {
                hasName = kv.value.get_string().get(name) == simdjson::SUCCESS;
            }
        }
    }
    digest.add(members, id, hasName ? &name : nullptr);
}

class SimdjsonPeer : public Peer {
public:
    const char* key() const override { return "simdjson"; }
    const char* title() const override { return "simdjson On-Demand"; }
    bool readsMemory() const override { return true; }

    Answer run(Query q, const Document& document) override {
        if (document.data == nullptr) return Answer::failure("document not loaded");
        try {
            // The tree build must branch off before iterate(), since it uses the other parser. The
            // false argument tells simdjson not to copy the text, which relies on the padding
            // behind it.
            if (q == Query::BuildTree) {
                ValueTally t;
                tallyTree(domParser_.parse(document.data, document.size, false), t);
                return t.answer(false);
            }
            // The third argument is the readable capacity, text plus padding. The document is made
            // anew for each run because it can be walked only once, and it works in parser_'s
            // buffers.
            od::document doc = parser_.iterate(
                simdjson::padded_string_view(document.data, document.size, document.size + DOCUMENT_PADDING));
            return runQuery(q, doc);
        } catch (const simdjson::simdjson_error& e) {
            return Answer::failure(e.what());
        }
    }

private:
    Answer runQuery(Query q, od::document& doc) {
        Answer a;
        a.ok = true;
        switch (q) {
            case Query::ExtractEpisodes: {
                EpisodeDigest digest;
                auto onEpisodes = [&](od::array episodes) {
                    for (od::value episode : episodes) {
                        // These are reset for each episode, so that one lacking a field does not
                        // take over the value of the one before.
                        std::int64_t season = NO_NUMBER;
                        std::int64_t number = NO_NUMBER;
                        std::string_view name;
                        bool hasName = false;
                        // An episode that is not an object throws here and fails the whole query.
                        for (od::field field : episode.get_object()) {
                            const od::raw_json_string k = field.key();
                            if (k == "season_number") {
                                season = integerOr(field.value());
                            } else if (k == "episode_number") {
                                number = integerOr(field.value());
                            } else if (k == "name") {
                                // get() reports a wrong type without throwing, so a null name
                                // leaves hasName false and the digest receives a null pointer.
                                hasName = field.value().get_string().get(name) == simdjson::SUCCESS;
                            }
                        }
                        digest.add(season, number, hasName ? &name : nullptr);
                    }
                };
                forEachEpisodes(doc.get_value(), onEpisodes);
                return digest.answer();
            }
            case Query::CountEpisodes: {
                // Stepping over the elements skips each once; count_elements()
                // would walk the array and leave it to be skipped again.
                auto onEpisodes = [&](od::array episodes) {
                    // auto keeps the simdjson result, where the other loops convert it to a value
                    // and so throw by themselves. The error must therefore be tested by hand
                    // before the element is counted.
                    for (auto element : episodes) {
                        if (element.error() != simdjson::SUCCESS)
                            throw simdjson::simdjson_error(element.error());
                        ++a.count;
                    }
                };
                forEachEpisodes(doc.get_value(), onEpisodes);
                return a;
            }
            // get_value() accepts only an object or array at the root. A document that is a single
            // scalar fails this query and the others that start from it.
            case Query::ReadIds: countIds(doc.get_value(), a.count); return a;
            case Query::SeasonEpisodeName: {
                ExtractedValues values(1);
                // An error at any step, such as a missing field or an index past the end, is
                // carried along the chain and thrown when the result becomes the value putValue()
                // takes. The query then fails and records no value.
                putValue(values, 0, doc["seasons"].at(SEASON_INDEX)["episodes"].at(EPISODE_INDEX)["name"]);
                return values.answer();
            }
            case Query::ReadAll: {
                TokenTally t;
                tally(doc.get_value(), t);
                return t.answer();
            }
            // raw_json() has to step over the whole root value to find where its text ends, and
            // that is the skip being measured. The text is dropped; value() is there to throw on
            // an error.
            case Query::SkipAll: doc.raw_json().value(); return a;
            case Query::ParseEpisodes: {
                EpisodeTreeDigest digest;
                auto onEpisodes = [&](od::array episodes) {
                    for (od::value episode : episodes) {
                        od::object o = episode.get_object();
                        // Taking the raw text also moves the walk past the episode. The view
                        // points into the loaded document, so it stays valid while the DOM parser
                        // works on its own copy.
                        const std::string_view text = o.raw_json();
                        // The episode's text lies inside the document: copied
                        // into the DOM parser's padded buffer.
                        digestEpisodeTree(domParser_.parse(text.data(), text.size(), true), digest);
                    }
                };
                forEachEpisodes(doc.get_value(), onEpisodes);
                return digest.answer();
            }
            case Query::ReadStatus: {
                ExtractedValues values(1);
                putValue(values, 0, doc["status"]);
                return values.answer();
            }
            case Query::ReadValues: {
                ValueTally t;
                readValue(doc.get_value(), t);
                return t.answer(false);
            }
            case Query::BuildTree: break;  // the DOM parser's, above
            case Query::Validate: break;   // not offered
            case Query::ExtractRoot: {
                // Fields in document order: each lookup goes on from the last.
                ExtractedValues values(6);
                od::object root = doc.get_object();
                // The lookup wraps round to the start of the object when the field does not lie
                // ahead, so the order affects the cost and not which fields are found.
                putValue(values, 0, root["id"]);
                putValue(values, 1, root["name"]);
                // Only the first creator is read. With an empty array the body does not run and
                // slots 2 and 3 are left as the constructor made them.
                for (od::value creator : root["created_by"].get_array()) {
                    od::object c = creator.get_object();
                    putValue(values, 2, c["name"]);
                    putValue(values, 3, c["profile_path"]);
                    break;
                }
                putValue(values, 4, root["number_of_episodes"]);
                // If last_episode_to_air is null, the lookup in it is an error and the whole query
                // fails, including the slots already filled.
                putValue(values, 5, root["last_episode_to_air"]["name"]);
                return values.answer();
            }
        }
        // Validate ends here and is answered with a failure; BuildTree has already returned in
        // run().
        return Answer::failure("unknown query");
    }

    od::parser parser_;
    // A separate parser is needed because ParseEpisodes uses both at once: parser_ is still in the
    // middle of the document while this one parses each episode. Each parse replaces the previous
    // tree, so an episode is digested before the next.
    simdjson::dom::parser domParser_;
};

}  // namespace

std::unique_ptr<Peer> makeSimdjsonPeer() { return std::make_unique<SimdjsonPeer>(); }

}  // namespace compare
