// nlohmann::json: the whole text parsed into its DOM, then each query
// answered from the tree. A DOM cannot stop early, so every query pays for
// the whole parse; the structured skip is the parse alone. Reading every
// value takes the library's SAX interface instead, with no tree. Reals are
// strtod's, correctly rounded.
#include <string>

#include <nlohmann/json.hpp>

#include "Digests.h"
#include "peers/Peers.h"

namespace compare {

namespace {

using nlohmann::json;

std::int64_t integerOr(const json& v) {
    if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX)) {
        return v.get<std::int64_t>();
    }
    return NO_NUMBER;
}

const std::string* stringOf(const json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

// Calls onEpisodes(array) for every array held by a member "episodes".
template <typename OnEpisodes>
void forEachEpisodes(const json& v, OnEpisodes& onEpisodes) {
    if (v.is_object()) {
        for (const auto& [k, child] : v.get_ref<const json::object_t&>()) {
            if (child.is_array() && k == "episodes") {
                onEpisodes(child);
            } else {
                forEachEpisodes(child, onEpisodes);
            }
        }
    } else if (v.is_array()) {
        for (const json& element : v)
            forEachEpisodes(element, onEpisodes);
    }
}

void countIds(const json& v, std::uint64_t& count) {
    if (v.is_object()) {
        for (const auto& [k, child] : v.get_ref<const json::object_t&>()) {
            if (k == "id") ++count;
            countIds(child, count);
        }
    } else if (v.is_array()) {
        for (const json& element : v)
            countIds(element, count);
    }
}

void tally(const json& v, TokenTally& t) {
    switch (v.type()) {
        case json::value_t::object:
            ++t.objects;
            for (const auto& [k, child] : v.get_ref<const json::object_t&>()) {
                t.key(k.size());
                tally(child, t);
            }
            break;
        case json::value_t::array:
            ++t.arrays;
            for (const json& element : v)
                tally(element, t);
            break;
        case json::value_t::string: t.string(v.get_ref<const std::string&>().size()); break;
        case json::value_t::number_integer:
            t.integer(static_cast<std::uint64_t>(v.get<std::int64_t>()));
            break;
        case json::value_t::number_unsigned: {
            const std::uint64_t u = v.get<std::uint64_t>();
            if (u <= INT64_MAX) {
                t.integer(u);
            } else {
                ++t.reals;
            }
            break;
        }
        case json::value_t::number_float: ++t.reals; break;
        case json::value_t::boolean:
        case json::value_t::null: ++t.literals; break;
        default: break;
    }
}

// --- the any-shape queries ---------------------------------------------------

void realOrInteger(std::uint64_t u, ValueTally& t) {
    if (u <= INT64_MAX) {
        t.integer(static_cast<std::int64_t>(u));
    } else {
        t.real(static_cast<double>(u));
    }
}

void tallyTree(const json& v, ValueTally& t) {
    switch (v.type()) {
        case json::value_t::object:
            t.object();
            for (const auto& [k, child] : v.get_ref<const json::object_t&>()) {
                t.key(k);
                tallyTree(child, t);
            }
            break;
        case json::value_t::array:
            t.array();
            for (const json& element : v)
                tallyTree(element, t);
            break;
        case json::value_t::string: t.string(v.get_ref<const std::string&>()); break;
        case json::value_t::number_integer: t.integer(v.get<std::int64_t>()); break;
        case json::value_t::number_unsigned: realOrInteger(v.get<std::uint64_t>(), t); break;
        case json::value_t::number_float: t.real(v.get<double>()); break;
        case json::value_t::boolean: t.boolean(v.get<bool>()); break;
        case json::value_t::null: t.null(); break;
        default: break;
    }
}

// The SAX events of json::sax_parse into the tally.
struct ValueSax {
    ValueTally t;
    std::string error;

    bool null() {
        t.null();
        return true;
    }
    bool boolean(bool b) {
        t.boolean(b);
        return true;
    }
    bool number_integer(json::number_integer_t i) {
        t.integer(i);
        return true;
    }
    bool number_unsigned(json::number_unsigned_t u) {
        realOrInteger(u, t);
        return true;
    }
    bool number_float(json::number_float_t d, const json::string_t&) {
        t.real(d);
        return true;
    }
    bool string(json::string_t& s) {
        t.string(s);
        return true;
    }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) {
        t.object();
        return true;
    }
    bool key(json::string_t& k) {
        t.key(k);
        return true;
    }
    bool end_object() { return true; }
    bool start_array(std::size_t) {
        t.array();
        return true;
    }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }
};

void putValue(ExtractedValues& values, std::size_t slot, const json& v) {
    switch (v.type()) {
        case json::value_t::string: values.setString(slot, v.get_ref<const std::string&>()); break;
        case json::value_t::number_integer: values.setInteger(slot, v.get<std::int64_t>()); break;
        case json::value_t::number_unsigned: values.setUnsigned(slot, v.get<std::uint64_t>()); break;
        case json::value_t::number_float: values.setReal(slot, v.get<double>()); break;
        case json::value_t::boolean: values.setBoolean(slot, v.get<bool>()); break;
        case json::value_t::null: values.setNull(slot); break;
        case json::value_t::object: values.setContainer(slot, true); break;
        case json::value_t::array: values.setContainer(slot, false); break;
        default: break;
    }
}

Answer answerFrom(const json& root, Query q) {
    Answer a;
    a.ok = true;
    switch (q) {
        case Query::ExtractEpisodes: {
            EpisodeDigest digest;
            auto onEpisodes = [&](const json& episodes) {
                for (const json& episode : episodes) {
                    std::int64_t season = NO_NUMBER;
                    std::int64_t number = NO_NUMBER;
                    const std::string* name = nullptr;
                    if (episode.is_object()) {
                        const auto s = episode.find("season_number");
                        if (s != episode.end()) season = integerOr(*s);
                        const auto e = episode.find("episode_number");
                        if (e != episode.end()) number = integerOr(*e);
                        name = stringOf(episode, "name");
                    }
                    const std::string_view n = name != nullptr ? std::string_view(*name) : std::string_view();
                    digest.add(season, number, name != nullptr ? &n : nullptr);
                }
            };
            forEachEpisodes(root, onEpisodes);
            return digest.answer();
        }
        case Query::CountEpisodes: {
            auto onEpisodes = [&](const json& episodes) { a.count += episodes.size(); };
            forEachEpisodes(root, onEpisodes);
            return a;
        }
        case Query::ReadIds: countIds(root, a.count); return a;
        case Query::SeasonEpisodeName: {
            ExtractedValues values(1);
            putValue(
                values, 0, root.at("seasons").at(SEASON_INDEX).at("episodes").at(EPISODE_INDEX).at("name"));
            return values.answer();
        }
        case Query::ReadAll: {
            TokenTally t;
            tally(root, t);
            return t.answer();
        }
        case Query::SkipAll: return a;
        case Query::ParseEpisodes: {
            EpisodeTreeDigest digest;
            auto onEpisodes = [&](const json& episodes) {
                for (const json& episode : episodes) {
                    std::uint64_t members = 0;
                    std::int64_t id = NO_NUMBER;
                    const std::string* name = nullptr;
                    if (episode.is_object()) {
                        members = episode.size();
                        const auto i = episode.find("id");
                        if (i != episode.end()) id = integerOr(*i);
                        name = stringOf(episode, "name");
                    }
                    const std::string_view n = name != nullptr ? std::string_view(*name) : std::string_view();
                    digest.add(members, id, name != nullptr ? &n : nullptr);
                }
            };
            forEachEpisodes(root, onEpisodes);
            return digest.answer();
        }
        case Query::ReadStatus: {
            ExtractedValues values(1);
            putValue(values, 0, root.at("status"));
            return values.answer();
        }
        case Query::ExtractRoot: {
            ExtractedValues values(6);
            putValue(values, 0, root.at("id"));
            putValue(values, 1, root.at("name"));
            const json& creator = root.at("created_by").at(0);
            putValue(values, 2, creator.at("name"));
            putValue(values, 3, creator.at("profile_path"));
            putValue(values, 4, root.at("number_of_episodes"));
            putValue(values, 5, root.at("last_episode_to_air").at("name"));
            return values.answer();
        }
        case Query::BuildTree: {
            ValueTally t;
            tallyTree(root, t);
            return t.answer(false);
        }
        case Query::ReadValues: break;  // SAX, without a tree
        case Query::Validate: break;    // not offered
    }
    return Answer::failure("unknown query");
}

class NlohmannPeer : public Peer {
public:
    const char* key() const override { return "nlohmann"; }
    const char* title() const override { return "nlohmann::json (DOM)"; }
    bool readsMemory() const override { return true; }

    Answer run(Query q, const Document& document) override {
        if (document.data == nullptr) return Answer::failure("document not loaded");
        if (q == Query::ReadValues) {
            ValueSax handler;
            if (!json::sax_parse(document.data, document.data + document.size, &handler)) {
                return Answer::failure(handler.error.empty() ? "sax_parse failed" : handler.error);
            }
            return handler.t.answer(false);
        }
        try {
            const json root = json::parse(document.data, document.data + document.size);
            return answerFrom(root, q);
        } catch (const json::exception& e) {
            return Answer::failure(e.what());
        }
    }
};

}  // namespace

std::unique_ptr<Peer> makeNlohmannPeer() { return std::make_unique<NlohmannPeer>(); }

}  // namespace compare
