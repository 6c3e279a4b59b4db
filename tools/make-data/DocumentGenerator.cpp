/*
 * Writes a TV show as one JSON document: root fields first, then the seasons with their episodes,
 * crew and guest stars. The root, each season and each episode seed a generator of their own, so
 * makeEpisode returns the same episode whenever it is asked, and the root can summarise the last
 * one before the seasons are written. The templates that write an episode serve both the JSON
 * writer and PoolModel, which only counts bytes so that long credits can be trimmed. To hit a
 * wanted size, shapeForSize runs writeDocument without a file for several episode counts and
 * compares the totals.
 */
#include "DocumentGenerator.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "JsonWriter.h"
#include "Random.h"

namespace makedata {

namespace {

// --- vocabulary -----------------------------------------------------------

// Two-, three- and four-byte UTF-8 appear in names and characters.
const char* const FIRST_NAMES[] = {
    "Emilia", "Peter", "Kit",      "Lena",   "Nikolaj", "Sophie", "Maisie", "Isaac",  "Gwendoline", "Zoë",
    "José",   "Søren", "François", "Łukasz", "Björn",   "Chloé",  "Ana",    "Hiro",   "Mei",        "太郎",
    "花子",   "민준",  "Ngozi",    "Aarav",  "Olamide", "Ines",   "Tomás",  "Ruairí", "Yūko",
};
const char* const LAST_NAMES[] = {
    "Clarke", "Dinklage", "Harington",        "Headey",    "Coster-Waldau",
    "Turner", "Williams", "Hempstead-Wright", "Christie",  "Müller",
    "Dvořák", "García",   "Nørgaard",         "Kowalczyk", "山田",
    "佐藤",   "김",       "Okafor",           "Sharma",    "O'Connell",
    "𠮷田",   "Nakamura", "Delacroix",
};
const char* const CHARACTER_ROLES[] = {
    "Ser Arlan",
    "The Ferryman",
    "Maester Oswin",
    "Captain Vey",
    "Old Nan",
    "Lady Corra",
    "Young Edric",
    "Innkeeper",
    "Septa Lune",
    "The Dragon 🐉 (voice)",
    "Harbour Master",
    "Detective 東京",
    "Herself",
    "Himself",
    "Messenger",
    "Zoë's Mother",
    "Guard #2",
};
const char* const WORDS[] = {
    "the",     "a",        "of",      "and",    "to",       "in",       "while",      "as",      "north",
    "crown",   "salt",     "coast",   "storm",  "harbour",  "winter",   "oath",       "ashes",   "king",
    "queen",   "brother",  "sister",  "exile",  "returns",  "betrayal", "alliance",   "council", "river",
    "fleet",   "fortress", "secret",  "letter", "dragon",   "wolves",   "gathers",    "must",    "decide",
    "before",  "dawn",     "old",     "friend", "uncovers", "plot",     "against",    "throne",  "café",
    "naïve",   "señor",    "Zoë",     "東京",   "🐉",        "frozen",   "lighthouse", "keeper",  "price",
    "loyalty", "whispers", "beneath", "city",   "burning",  "tide",     "shadows",    "gate",    "bargain",
    "blood",   "iron",
};
// Spliced into overviews for the escapes they force: quotes, backslash, tab,
// a slash, and non-ASCII letters.
const char* const PHRASES[] = {
    "the so-called \"Iron Bargain\"",
    "a ledger marked AC\\DC",
    "watch\tand\twait",
    "open 24/7",
    "a café in Zoë's quarter",
    "the 🐉 banner",
    "an envoy from 東京",
};
const char* const EPISODE_TITLE_WORDS[] = {
    "Winter", "Is",     "Coming", "The",    "Kingsroad", "Lord",  "Snow",  "Broken",    "Things",  "Wolf",
    "Lion",   "Pointy", "End",    "Baelor", "Fire",      "Blood", "North", "Remembers", "Garden",  "Bones",
    "Salt",   "Crown",  "Tide",   "Zoë",    "東京",      "🐉",     "Oath",  "Ashes",     "Harbour", "Gate",
};
// Job and department are drawn as a pair, so that they always match.
struct CrewRole {
    const char* job;
    const char* department;
};
const CrewRole CREW_ROLES[] = {
    {"Director", "Directing"},
    {"Writer", "Writing"},
    {"Teleplay", "Writing"},
    {"Director of Photography", "Camera"},
    {"Editor", "Editing"},
    {"Original Music Composer", "Sound"},
    {"Casting", "Production"},
    {"Production Design", "Art"},
    {"Costume Design", "Costume & Make-Up"},
};
const char* const BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Written at the root and again in every episode, where the two must agree.
constexpr long long SHOW_ID = 71912;
// The season index is added to this year: index 0 airs in 2011, index 7 in 2018.
constexpr int FIRST_YEAR = 2011;

// --- pieces of the document -------------------------------------------

std::string personName(Random& r) {
    // Two statements: the operands of + may be evaluated in either order.
    std::string name = r.pick(FIRST_NAMES);
    name += ' ';
    return name + r.pick(LAST_NAMES);
}

// "/" + 27 base-62 characters + ".jpg", like an image path of the API.
std::string imagePath(Random& r) {
    // The bound of 62 below must equal the length of BASE62. Every path is 32 bytes long.
    std::string path = "/";
    for (int i = 0; i < 27; ++i)
        path += BASE62[r.below(62)];
    return path + ".jpg";
}

std::string creditId(Random& r) {
    static const char* const HEX = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 24; ++i)
        id += HEX[r.below(16)];
    return id;
}

// Changes only an ASCII first letter. Words such as "東京" start with a byte outside a to z and stay
// as they are, so no UTF-8 sequence is damaged.
std::string capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    return word;
}

// Sentences of 8 to 18 words; now and then a phrase with escapes, and
// paragraphs separated by an empty line.
std::string overview(Random& r, unsigned minBytes, unsigned maxBytes) {
    std::string text;
    // Drawn once and compared before each sentence, so the text always ends with a whole sentence
    // and may run past maxBytes by part of one.
    unsigned target = r.between(minBytes, maxBytes);
    while (text.size() < target) {
        // A separator goes in front of every sentence but the first; about one in five is a
        // paragraph break.
        if (!text.empty()) text += r.below(5) == 0 ? "\n\n" : " ";
        unsigned words = r.between(8, 18);
        for (unsigned w = 0; w < words; ++w) {
            // About one word in twelve is a whole phrase. A phrase can also open the sentence, and
            // is then capitalised like a word.
            std::string word = r.below(12) == 0 ? r.pick(PHRASES) : r.pick(WORDS);
            if (w == 0) {
                text += capitalised(word);
            } else {
                text += ' ';
                text += word;
            }
        }
        text += '.';
    }
    return text;
}

struct Date {
    int year;
    int month;
    int day;
};

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table after subtracting 1.
int daysIn(int y, int m) {
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : DAYS[m - 1];
}

unsigned yearLength(int y) { return isLeap(y) ? 366 : 365; }

// The date `days` after 17 April of `year`, the day every season starts.
Date seasonDay(int year, unsigned long long days) {
    // 17 April is day 106 counted from 0 in a common year. Walking back from 106 in 2011 takes off
    // 31, 28 and 31, which leaves 16 in month 4, and the + 1 at the end makes it the 17th.
    days += 31 + 28 + 31 + 16 + (isLeap(year) ? 1 : 0);  // counted from 1 January
    // Every 400-year cycle from a 1 January has the same 146097 days, so
    // only the rest is walked, year by year and month by month.
    year += 400 * static_cast<int>(days / 146097);
    days %= 146097;
    while (days >= yearLength(year)) {
        days -= yearLength(year);
        ++year;
    }
    int month = 1;
    while (days >= static_cast<unsigned>(daysIn(year, month))) {
        days -= static_cast<unsigned>(daysIn(year, month));
        ++month;
    }
    return Date{year, month, static_cast<int>(days) + 1};
}

// Three ints of up to 11 characters, two dashes and the NUL need 36 bytes, so the buffer holds any
// Date.
std::string dateText(const Date& d) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// Serves both credit lists. The fields a list does not use keep their defaults, and the writer of
// that list leaves them out.
struct Person {
    long long id = 0;
    std::string creditId;
    std::string name;
    std::string role;         // job or character
    std::string department;   // crew only
    std::string profilePath;  // guest stars only
    unsigned order = 0;       // guest stars only
};

// An episode is held complete before anything is written, because it is measured and trimmed first
// and the last one is also needed at the root.
struct Episode {
    std::string airDate;
    unsigned long long episodeNumber;
    const char* episodeType;
    long long id;
    std::string name;
    std::string overview;
    std::string productionCode;
    unsigned runtime;
    int seasonNumber;
    std::string stillPath;
    // Whole tenths, written with one decimal: 87 becomes 8.7.
    unsigned voteTenths;
    unsigned voteCount;
    std::vector<Person> crew;
    std::vector<Person> guestStars;
};

// W is the JSON writer when text is produced and PoolModel when poolBytes measures. A call added
// to one of these templates must exist in both, or the episode no longer compiles.
template <typename W>
void writeCrew(W& w, const std::vector<Person>& crew) {
    w.beginArray();
    for (const Person& p : crew) {
        w.beginObject();
        w.field("id", p.id);
        w.field("credit_id", p.creditId);
        w.field("name", p.name);
        w.field("job", p.role);
        w.field("department", p.department);
        w.endObject();
    }
    w.endArray();
}

template <typename W>
void writeGuestStars(W& w, const std::vector<Person>& guests) {
    w.beginArray();
    for (const Person& p : guests) {
        w.beginObject();
        w.field("id", p.id);
        w.field("credit_id", p.creditId);
        w.field("name", p.name);
        w.field("character", p.role);
        w.field("order", static_cast<long long>(p.order));
        w.field("profile_path", p.profilePath);
        w.endObject();
    }
    w.endArray();
}

// Every seventh episode spells its overview with \u escapes throughout.
unsigned overviewEscapes(const Episode& e) { return e.id % 7 == 3 ? ESCAPE_NON_ASCII : ESCAPE_MINIMAL; }

template <typename W>
void writeEpisode(W& w, const Episode& e) {
    w.beginObject();
    w.field("air_date", e.airDate);
    w.field("episode_number", static_cast<long long>(e.episodeNumber));
    w.field("episode_type", e.episodeType);
    w.field("id", e.id);
    w.field("name", e.name);
    w.key("overview");
    // The escape mode changes only how the text is spelled; the parsed string has the same bytes,
    // which is why PoolModel ignores this argument.
    w.string(e.overview, overviewEscapes(e));
    w.field("production_code", e.productionCode);
    w.field("runtime", static_cast<long long>(e.runtime));
    w.field("season_number", static_cast<long long>(e.seasonNumber));
    w.field("show_id", SHOW_ID);
    w.field("still_path", e.stillPath);
    w.key("vote_average");
    w.real(e.voteTenths, 1);
    w.field("vote_count", static_cast<long long>(e.voteCount));
    w.key("crew");
    writeCrew(w, e.crew);
    w.key("guest_stars");
    writeGuestStars(w, e.guestStars);
    w.endObject();
}

// The summary the API repeats at the root, without the credits.
template <typename W>
void writeEpisodeSummary(W& w, const Episode& e) {
    w.beginObject();
    w.field("id", e.id);
    w.field("name", e.name);
    w.key("overview");
    // The mode depends on the id alone, so the summary spells the overview as the full episode
    // does.
    w.string(e.overview, overviewEscapes(e));
    w.key("vote_average");
    w.real(e.voteTenths, 1);
    w.field("vote_count", static_cast<long long>(e.voteCount));
    w.field("air_date", e.airDate);
    w.field("episode_number", static_cast<long long>(e.episodeNumber));
    w.field("episode_type", e.episodeType);
    w.field("production_code", e.productionCode);
    w.field("runtime", static_cast<long long>(e.runtime));
    w.field("season_number", static_cast<long long>(e.seasonNumber));
    w.field("show_id", SHOW_ID);
    w.field("still_path", e.stillPath);
    w.endObject();
}

// Pool bytes of the tree the benchmark builds for an episode, following the
// same calls as the text: a member takes its name, an element, its value and
// a 24-byte field node; an array item an element, its value and a 16-byte
// item node; a string its bytes and a NUL. Elements and nodes are counted as
// if each started on an 8-byte boundary, the larger of the layouts a pool may
// use. Each episode is parsed into a 5200-byte pool; staying below the budget
// keeps every episode parseable.
class PoolModel {
public:
    void beginObject() { open('o'); }
    void endObject() { close(); }
    void beginArray() { open('a'); }
    void endArray() { close(); }
    // Adds the name and its NUL only; the field node is added when the member's value ends.
    void key(const char* name) { used_ += std::char_traits<char>::length(name) + 1; }
    void string(const std::string& value, unsigned = ESCAPE_MINIMAL) {
        valueStart();
        used_ += value.size() + 1;
        valueEnd();
    }
    void integer(long long) { scalar(); }
    void real(unsigned long long, int) { scalar(); }
    void boolean(bool) { scalar(); }
    void null() { scalar(); }
    void field(const char* name, const std::string& value) {
        key(name);
        string(value);
    }
    void field(const char* name, long long) {
        key(name);
        scalar();
    }
    unsigned long long used() const { return used_; }

private:
    static constexpr unsigned long long ELEMENT = 16, FIELD = 24, ITEM = 16;

    // Rounds up to a multiple of 8 before adding the size: 3 becomes 8, while 24 stays 24.
    void node(unsigned long long size) { used_ = ((used_ + 7) & ~7ull) + size; }
    // The outermost value is the caller's element, not the pool's.
    void valueStart() {
        if (!kinds_.empty()) node(ELEMENT);
    }
    void valueEnd() {
        if (!kinds_.empty()) node(kinds_.back() == 'o' ? FIELD : ITEM);
    }
    // A number, boolean or null costs an element and a node. For a first member "id" in an object,
    // the key brings the count to 3, the element to 8 + 16 = 24 and the field node to 48.
    void scalar() {
        valueStart();
        valueEnd();
    }
    void open(char kind) {
        // The container's own element is counted before the push, while kinds_ still describes its
        // parent.
        valueStart();
        kinds_.push_back(kind);
    }
    void close() {
        // Popped first so that valueEnd sees the parent: an array inside an object must be charged
        // a field node, not an item node. Each close needs an open before it, as popping an empty
        // vector is undefined.
        kinds_.pop_back();
        valueEnd();
    }

    std::vector<char> kinds_;  // 'o' or 'a' per open container
    unsigned long long used_ = 0;
};

// Leaves 500 of the pool's 5200 bytes spare.
constexpr unsigned long long EPISODE_POOL_BUDGET = 4700;

unsigned long long poolBytes(const Episode& e) {
    PoolModel model;
    writeEpisode(model, e);
    return model.used();
}

// The benchmark looks up seasons[7].episodes[0]; its name is longer than one
// 21-character chunk of the reader, so it is delivered in parts.
const char* const LONG_EPISODE_NAME = "Where the Northern Lights Begin";

// The result depends on the arguments alone. `last` only sets the episode type and draws nothing,
// but writeRoot and writeSeason must pass the same value for the final episode, or the summary and
// the full entry would differ.
Episode makeEpisode(int seasonIndex, unsigned long long episodeIndex, bool last, std::uint64_t seed) {
    Random r(seedFor(1, static_cast<std::uint64_t>(seasonIndex), episodeIndex, seed));
    Episode e;
    // Episodes air a week apart, starting on the season's first day.
    e.airDate = dateText(seasonDay(FIRST_YEAR + seasonIndex, episodeIndex * 7));
    e.episodeNumber = episodeIndex + 1;
    e.episodeType = last ? "finale" : "standard";
    e.id = 63000000 + static_cast<long long>(seasonIndex) * 1000000 + static_cast<long long>(episodeIndex);
    // This branch draws nothing, so the draws after it start earlier in the sequence; only this
    // episode is affected, as the generator is its own. The name appears only in documents of at
    // least eight seasons.
    if (seasonIndex == 7 && episodeIndex == 0) {
        e.name = LONG_EPISODE_NAME;
    } else {
        unsigned words = r.between(1, 5);
        for (unsigned w = 0; w < words; ++w) {
            if (w > 0) e.name += ' ';
            e.name += r.pick(EPISODE_TITLE_WORDS);
        }
    }
    e.overview = overview(r, 180, 600);
    char code[32];
    // The number after the X runs from 01 to 99 and then starts again: index 0 of the first season
    // gives "1X01", index 98 "1X99" and index 99 "1X01".
    std::snprintf(code, sizeof code, "%dX%02llu", seasonIndex + 1, (episodeIndex % 99) + 1);
    e.productionCode = code;
    e.runtime = r.between(48, 72);
    e.seasonNumber = seasonIndex + 1;
    e.stillPath = imagePath(r);
    e.voteTenths = r.between(62, 98);
    e.voteCount = r.between(40, 9000);

    // One draw per statement, so that no compiler may reorder them.
    unsigned crewCount = r.between(2, 7);
    for (unsigned i = 0; i < crewCount; ++i) {
        const CrewRole& role = r.pick(CREW_ROLES);
        Person p;
        p.id = r.between(10000, 3999999);
        p.creditId = creditId(r);
        p.name = personName(r);
        p.role = role.job;
        p.department = role.department;
        e.crew.push_back(std::move(p));
    }
    unsigned guestCount = r.between(0, 6);
    for (unsigned i = 0; i < guestCount; ++i) {
        Person p;
        p.id = r.between(10000, 3999999);
        p.creditId = creditId(r);
        p.name = personName(r);
        p.role = r.pick(CHARACTER_ROLES);
        p.profilePath = imagePath(r);
        // Numbered by position from 500. Trimming takes guests from the end, so the remaining
        // numbers have no gap.
        p.order = 500 + i;
        e.guestStars.push_back(std::move(p));
    }
    // Keep the parsed tree within the benchmark's pool: guests go first.
    while (poolBytes(e) > EPISODE_POOL_BUDGET && !e.guestStars.empty())
        e.guestStars.pop_back();
    // Crew is cut only after every guest is gone, and one member always stays, so the loop ends.
    // Everything has been drawn by now, so trimming does not shift any other value.
    while (poolBytes(e) > EPISODE_POOL_BUDGET && e.crew.size() > 1)
        e.crew.pop_back();
    return e;
}

// Shares the episodes out evenly and gives the remainder to the first seasons: 103 episodes over
// 10 seasons make 11 in each of the first three and 10 in the others. shape.seasons must not be 0.
unsigned long long episodesIn(const DocumentShape& shape, int season) {
    unsigned long long seasons = static_cast<unsigned long long>(shape.seasons);
    unsigned long long index = static_cast<unsigned long long>(season);
    return shape.episodes / seasons + (index < shape.episodes % seasons ? 1 : 0);
}

// The season's own draws come from stream 2 and the episodes' from stream 1, so a change to the
// season's fields leaves its episodes as they were.
void writeSeason(Writer& w, const DocumentShape& shape, int season) {
    Random r(seedFor(2, static_cast<std::uint64_t>(season), 0, shape.seed));
    unsigned long long count = episodesIn(shape, season);
    w.beginObject();
    w.field("air_date", dateText(seasonDay(FIRST_YEAR + season, 0)));
    w.field("episode_count", static_cast<long long>(count));
    w.field("id", 3620 + season);
    w.field("name", "Season " + std::to_string(season + 1));
    w.field("overview", overview(r, 300, 900));
    w.field("poster_path", imagePath(r));
    w.field("season_number", season + 1);
    w.key("vote_average");
    w.real(r.between(70, 92), 1);
    w.key("episodes");
    w.beginArray();
    // Episodes are made and written one at a time, so memory use does not grow with the season's
    // length.
    for (unsigned long long e = 0; e < count; ++e) {
        writeEpisode(w, makeEpisode(season, e, season == shape.seasons - 1 && e + 1 == count, shape.seed));
    }
    w.endArray();
    w.endObject();
}

// `names` and `ids` run in parallel, and each must hold at least `count` entries.
void writeNamedList(Writer& w, const char* const* names, const long long* ids, std::size_t count) {
    w.beginArray();
    for (std::size_t i = 0; i < count; ++i) {
        w.beginObject();
        w.field("id", ids[i]);
        w.field("name", names[i]);
        w.endObject();
    }
    w.endArray();
}

void writeRoot(Writer& w, const DocumentShape& shape) {
    Random r(seedFor(3, 0, 0, shape.seed));
    int lastSeason = shape.seasons - 1;
    // Needs at least one episode in the last season, that is, no fewer episodes than seasons; with
    // none, the unsigned subtraction would wrap. shapeForSize keeps to this rule.
    Episode lastEpisode = makeEpisode(lastSeason, episodesIn(shape, lastSeason) - 1, true, shape.seed);

    w.beginObject();
    // The fields the root queries read come before "seasons", so that they
    // stop early.
    w.field("id", SHOW_ID);
    w.field("name", "Chronicles of the Salt Coast");
    w.key("original_name");
    w.string("塩の海岸の年代記 🌊", ESCAPE_NON_ASCII);
    w.field("status", "Returning Series");
    w.field("tagline", "Every tide brings back what it took.");
    w.field("type", "Scripted");
    w.key("adult");
    w.boolean(false);
    w.key("in_production");
    w.boolean(true);
    w.field("overview", overview(r, 600, 900));
    w.field("first_air_date", dateText(seasonDay(FIRST_YEAR, 0)));
    w.field("last_air_date", lastEpisode.airDate);
    w.field("homepage", "https://www.example.org/shows/salt-coast");
    w.key("created_by");
    w.beginArray();
    const char* const creators[] = {"Maren Castellano", "Dāvids Ozoliņš", "Ōta Keiko"};
    for (int i = 0; i < 3; ++i) {
        w.beginObject();
        w.field("id", 9813 + i * 1117);
        w.field("credit_id", creditId(r));
        w.field("name", creators[i]);
        w.field("gender", i == 1 ? 2 : 1);
        w.field("profile_path", imagePath(r));
        w.endObject();
    }
    w.endArray();
    w.key("episode_run_time");
    w.beginArray();
    w.integer(60);
    w.integer(55);
    w.endArray();
    const char* const genres[] = {"Drama", "Sci-Fi & Fantasy", "Action & Adventure"};
    const long long genreIds[] = {18, 10765, 10759};
    w.key("genres");
    writeNamedList(w, genres, genreIds, 3);
    w.key("languages");
    w.beginArray();
    w.string("en");
    w.string("ja");
    w.endArray();
    w.key("networks");
    w.beginArray();
    w.beginObject();
    w.field("id", 49);
    w.field("name", "Northwind Télévision");
    w.field("logo_path", imagePath(r));
    w.field("origin_country", "FR");
    w.endObject();
    w.endArray();
    w.key("origin_country");
    w.beginArray();
    w.string("FR");
    w.endArray();
    w.field("original_language", "en");
    w.key("popularity");
    // Thousandths, written as 523.876.
    w.real(523876, 3);
    w.field("number_of_seasons", shape.seasons);
    w.field("number_of_episodes", static_cast<long long>(shape.episodes));
    w.key("vote_average");
    w.real(84, 1);
    w.field("vote_count", 21857);
    w.key("last_episode_to_air");
    writeEpisodeSummary(w, lastEpisode);
    w.key("next_episode_to_air");
    w.null();
    w.key("production_companies");
    w.beginArray();
    w.beginObject();
    w.field("id", 76043);
    w.field("logo_path", imagePath(r));
    w.field("name", "Revolution Sun Studios");
    w.field("origin_country", "US");
    w.endObject();
    w.endArray();
    w.key("seasons");
    w.beginArray();
    for (int s = 0; s < shape.seasons; ++s)
        writeSeason(w, shape, s);
    w.endArray();
    w.endObject();
    w.end();
}

// Ten seasons up to 8 MiB, then one more per 8 MiB, at most thirty.
int seasonsFor(unsigned long long targetBytes) {
    // 20 MiB gives 2 extra seasons, 12 in all; from 160 MiB on the count stays at 30. The cap is
    // applied before the cast, so a huge target cannot overflow the int.
    unsigned long long extra = targetBytes / (8ull << 20);
    return 10 + static_cast<int>(extra > 20 ? 20 : extra);
}

// Takes the smaller from the larger, as an unsigned difference would wrap below zero.
unsigned long long distance(unsigned long long a, unsigned long long b) { return a > b ? a - b : b - a; }

}  // namespace

// With a null `out` the document is only measured: the total is counted all the same, which
// shapeForSize relies on.
unsigned long long writeDocument(const DocumentShape& shape, std::FILE* out) {
    Output output(out);
    Writer writer(output);
    writeRoot(writer, shape);
    // Flushed before failed() is asked, so that an error while writing the last bytes is noticed
    // too.
    output.flush();
    return output.failed() ? 0 : output.total();
}

DocumentShape shapeForSize(unsigned long long targetBytes, std::uint64_t seed) {
    int seasons = seasonsFor(targetBytes);
    // Each call generates a whole document, so its cost grows with the size asked for; the search
    // below is built to need few calls.
    auto sizeOf = [&](unsigned long long episodes) {
        return writeDocument(DocumentShape{seasons, episodes, seed}, nullptr);
    };
    // Below the size of one episode per season, drop seasons instead.
    unsigned long long smallest = sizeOf(static_cast<unsigned long long>(seasons));
    // A dropped season also takes its one episode with it. Targets of MIN_FULL_SIZE or more keep
    // their season count even if the smallest document is too large, and one season always
    // remains.
    while (smallest > targetBytes && seasons > 1 && targetBytes < MIN_FULL_SIZE) {
        --seasons;
        smallest = sizeOf(static_cast<unsigned long long>(seasons));
    }
    // One episode per season is the floor for every count tried below, as the last season must not
    // be empty.
    unsigned long long low = static_cast<unsigned long long>(seasons);
    // The smallest document already reaches the target, so there is nothing to search. Past this
    // line the first point lies below the target.
    if (smallest >= targetBytes) return DocumentShape{seasons, low, seed};

    // The size grows almost linearly with the episode count: secant steps
    // land next to the target, then the nearer neighbour wins. Integer
    // arithmetic, so that every machine settles on the same count; with
    // targets up to MAX_SIZE the products stay far inside 63 bits.
    long long target = static_cast<long long>(targetBytes);
    long long a = static_cast<long long>(low), sizeA = static_cast<long long>(smallest);
    // The secant needs two points; the second has twice the episodes of the first.
    long long b = 2 * a, sizeB = static_cast<long long>(sizeOf(static_cast<unsigned long long>(b)));
    // The limit ends the search even if the steps keep moving around the target.
    for (int step = 0; step < 12; ++step) {
        // Follows the line through both points to the target. With 10 episodes at 60000 bytes, 20
        // at 100000 and a target of 200000, next is 20 + 100000 * 10 / 40000 = 45.
        long long next = b + (target - sizeB) * (b - a) / (sizeB - sizeA);
        if (next < static_cast<long long>(low)) next = static_cast<long long>(low);
        // Stops when a step stays put or would return to the previous point. This also keeps a and
        // b different, which the next division needs.
        if (next == b || next == a) break;
        a = b;
        sizeA = sizeB;
        b = next;
        sizeB = static_cast<long long>(sizeOf(static_cast<unsigned long long>(b)));
    }
    unsigned long long best = static_cast<unsigned long long>(b);
    unsigned long long bestDistance = distance(static_cast<unsigned long long>(sizeB), targetBytes);
    // Both neighbours are fixed when the list is built, so the second is still b + 1 if the first
    // has replaced best. On a tie the earlier choice stays.
    for (unsigned long long candidate : {best - 1, best + 1}) {
        if (candidate < low) continue;
        unsigned long long d = distance(sizeOf(candidate), targetBytes);
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return DocumentShape{seasons, best, seed};
}

// Reads a decimal number with an optional k, m or g in either case, in powers of 1024: "64k" gives
// 65536. The first character must be a digit because strtoull itself would skip spaces and accept
// a sign. `bytes` is set only on success.
bool parseSize(const char* text, unsigned long long& bytes) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    // A number too large for the type comes back as the largest value, which the limit check below
    // refuses.
    unsigned long long n = std::strtoull(text, &end, 10);
    unsigned long long unit = 1;
    switch (*end) {
        case '\0': break;
        case 'k':
        case 'K':
            unit = 1ull << 10;
            ++end;
            break;
        case 'm':
        case 'M':
            unit = 1ull << 20;
            ++end;
            break;
        case 'g':
        case 'G':
            unit = 1ull << 30;
            ++end;
            break;
        default: return false;
    }
    // Nothing may follow the unit, so "10MB" is refused, as is zero. Dividing the limit by the
    // unit, and not multiplying n, keeps the test itself from overflowing.
    if (*end != '\0' || n == 0 || n > MAX_SIZE / unit) return false;
    bytes = n * unit;
    return true;
}

}  // namespace makedata
