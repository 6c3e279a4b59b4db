// The tweets shape: a public status dump as a search API returns it, one
// status per line. Nearly everything is short strings: texts in several
// scripts with emoji, HTML entities, quotes, backslashes and line breaks,
// written raw in some statuses and escaped to ASCII in others, as the API's
// versions did.
#include <string>
#include <vector>

#include "CivilTime.h"
#include "NumberText.h"
#include "ShapeDocuments.h"

namespace makedata {

namespace {

// seedFor gets one of these with an index, so that status 5 and user 5 do not share a stream.
// Changing either number changes the bytes produced for a given seed.
constexpr std::uint64_t STATUS_STREAM = 6;
constexpr std::uint64_t USER_STREAM = 7;
// Authors, mentioned users, retweeted authors and reply targets are all drawn as an index below
// this. makeUser turns an index into a full user on demand, so no table of users is held.
constexpr unsigned USERS = 4000;
constexpr long long FIRST_STATUS_ID = 1630000000000000000;
constexpr long long FIRST_STATUS_TIME = 1677628800;  // 2023-03-01 00:00:00 UTC

const char* const WORDS[] = {
    "just",
    "the",
    "a",
    "new",
    "today",
    "love",
    "this",
    "so",
    "good",
    "morning",
    "coffee",
    "rain",
    "again",
    "finally",
    "weekend",
    "train",
    "late",
    "why",
    "release",
    "build",
    "deploy",
    "friday",
    "café",
    "déjà vu",
    "naïve",
    "señor",
    "über",
    "très",
    "bien",
    "mañana",
    "gracias",
    "Straße",
    "Ærø",
    "Łódź",
    "おはよう",
    "今日は",
    "ありがとう",
    "東京",
    "天気",
    "안녕하세요",
    "감사합니다",
    "привет",
    "спасибо",
    "γεια",
    "שלום",
    "مرحبا",
    "नमस्ते",
    "😂",
    "❤️",
    "👍🏽",
    "🔥",
    "🇯🇵",
    "👨‍👩‍👧",
    "🎉",
    "🙏",
    "✨",
    "🤔",
    "😭",
};
const char* const TAGS[] = {
    "JSON",
    "cpp",
    "DevOps",
    "café",
    "東京",
    "MondayMotivation",
    "fútbol",
    "Rust",
    "100DaysOfCode",
    "日本",
};
// Pieces with the escapes a text forces: quotes, a backslash, slashes.
const char* const PHRASES[] = {
    "\"quoted\"",
    "¯\\_(ツ)_/¯",
    "C:\\Users\\me",
    "and/or",
    "5 > 3 &amp; 2 &lt; 4",
    "it's \"fine\"",
    "50/50",
};
const char* const FIRST_NAMES[] = {
    "María", "José",  "Zoë",     "Chloé", "Björn", "Søren",    "Ana",   "Hiro",    "太郎", "花子", "민준",
    "Ngozi", "Aarav", "Olamide", "Tomás", "Yūko",  "Jean-Luc", "Ольга", "Δήμητρα", "Sam",  "Alex", "Kim",
};
const char* const NAME_DECORATIONS[] = {
    "", "", "", " 🌻", " ✨", " 🏳️‍🌈", " (she/her)", " | dev", " 🇧🇷"};
const char* const LOCATIONS[] = {
    "",
    "",
    "Berlin",
    "São Paulo",
    "東京都",
    "Montréal, QC",
    "Zürich",
    "Kraków",
    "New York, NY",
    "Lagos",
    "서울",
    "Earth 🌍",
};
const char* const SOURCES[] = {
    "<a href=\"https://mobile.twitter.com\" rel=\"nofollow\">Twitter Web App</a>",
    "<a href=\"http://twitter.com/download/iphone\" rel=\"nofollow\">Twitter for iPhone</a>",
    "<a href=\"http://twitter.com/download/android\" rel=\"nofollow\">Twitter for Android</a>",
    "<a href=\"https://about.twitter.com/products/tweetdeck\" rel=\"nofollow\">TweetDeck</a>",
};
const char* const LANGUAGES[] = {"en", "en", "en", "ja", "es", "fr", "de", "pt", "ko", "und"};
const char* const BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char* const MONTHS[] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string base62(Random& r, unsigned length) {
    std::string text;
    for (unsigned i = 0; i < length; ++i)
        text += BASE62[r.below(62)];
    return text;
}

// "Wed Mar 01 00:00:37 +0000 2023" for seconds since 1970 (UTC).
std::string timeText(long long seconds) {
    const CivilTime t = civilTime(seconds);
    std::string text = WEEKDAYS[t.weekday];
    text += ' ';
    text += MONTHS[t.month - 1];
    text += ' ' + twoDigits(t.day) + ' ' + twoDigits(t.hour) + ':' + twoDigits(t.minute) + ':' +
            twoDigits(t.second) + " +0000 " + std::to_string(t.year);
    return text;
}

// A count with the long tail of follower counts: mostly small, rarely huge.
long long skewedCount(Random& r) {
    // Drawing the number of digits first spreads the counts over magnitudes: 3 digits give a limit
    // of 1000 and a result from 0 to 999. The top is 8 digits, or 99999999.
    const unsigned digits = r.between(1, 8);
    unsigned long long limit = 1;
    for (unsigned i = 0; i < digits; ++i)
        limit *= 10;
    return static_cast<long long>(r.next() % limit);
}

struct User {
    long long id;
    std::string name;
    std::string screenName;
    std::string location;
    std::string description;
    bool hasUrl;
    std::string url;
    bool isProtected;
    long long followers;
    long long friends;
    long long listed;
    long long favourites;
    long long statuses;
    std::string createdAt;
    bool verified;
    std::string image;
    bool defaultProfile;
};

// The generator is seeded from the index and the document seed alone, so the same index yields the
// same user whether it appears as author, mention or reply target, and the caller's own generator
// does not advance. The order of the draws matters: adding one in the middle changes the fields
// drawn after it.
User makeUser(unsigned index, std::uint64_t seed) {
    Random r(seedFor(USER_STREAM, 0, index, seed));
    User u;
    // Accounts from before 2010 have short ids; later ones, snowflake ids.
    if (index % 3 == 0) {
        // Index 3 gives 10023757, and the largest such index, 3999, gives 41668081, so these ids
        // keep eight digits and are distinct.
        u.id = 10000000 + static_cast<long long>(index) * 7919;
    } else {
        const long long draw = static_cast<long long>(r.next() % 600000000000000000ull);
        u.id = 1000000000000000000 + draw;
    }
    u.name = r.pick(FIRST_NAMES);
    u.name += r.pick(NAME_DECORATIONS);
    static const char* const HANDLE = "abcdefghijklmnopqrstuvwxyz0123456789_";
    const unsigned handleLength = r.between(4, 15);
    for (unsigned i = 0; i < handleLength; ++i)
        u.screenName += HANDLE[r.below(i == 0 ? 26 : 37)];
    u.location = r.pick(LOCATIONS);
    const unsigned descriptionWords = r.below(12);
    for (unsigned i = 0; i < descriptionWords; ++i) {
        if (i > 0) u.description += r.oneIn(8) ? "\n" : " ";
        u.description += r.oneIn(10) ? r.pick(PHRASES) : r.pick(WORDS);
    }
    u.hasUrl = r.oneIn(3);
    if (u.hasUrl) u.url = "https://t.co/" + base62(r, 10);
    u.isProtected = r.oneIn(50);
    u.followers = skewedCount(r);
    u.friends = skewedCount(r);
    u.listed = skewedCount(r) / 100;
    u.favourites = skewedCount(r);
    u.statuses = skewedCount(r);
    // The latest joining time is 1669999999, earlier than FIRST_STATUS_TIME by far more than a
    // day. Even the original of a retweet, up to 86400 seconds older than the retweet, is
    // therefore younger than its author's account.
    const long long joined = 1200000000 + static_cast<long long>(r.below(470000000));
    u.createdAt = timeText(joined);
    u.verified = r.oneIn(20);
    const std::string imageId = std::to_string(r.between(100000000, 999999999));
    u.image = "http://pbs.twimg.com/profile_images/" + imageId + "/" + base62(r, 8) + "_normal.jpg";
    u.defaultProfile = r.oneIn(2);
    return u;
}

// start and end count code points in the text before any retweet prefix, with end one past the
// last. The range covers the '#', which text leaves out: "#cpp" at the very start has text "cpp",
// start 0 and end 4.
struct Hashtag {
    std::string text;
    unsigned start;
    unsigned end;
};
struct Mention {
    User user;
    unsigned start;
    unsigned end;
};
// Only url stands in the status text, so start and end span its 23 characters; expanded and
// display appear just in the entities.
struct Link {
    std::string url;
    std::string expanded;
    std::string display;
    unsigned start;
    unsigned end;
};

// A status text and the entities found in it, with their places counted
// in code points as the API counts them.
struct Text {
    std::string text;
    unsigned length = 0;  // code points
    std::vector<Hashtag> hashtags;
    std::vector<Mention> mentions;
    std::vector<Link> links;

    // Every piece must come through here, or length and the entity positions taken from it drift
    // from the text. UTF-8 continuation bytes, which have the form 10xxxxxx, are not counted: "東京"
    // is six bytes but adds 2 to length.
    void append(const std::string& piece) {
        text += piece;
        for (unsigned char c : piece)
            length += (c & 0xC0) != 0x80 ? 1 : 0;
    }
};

// The target is a lower bound: the loop checks the length only between pieces, so the last one may
// run past it. A separator is added just before a piece, so the text never ends in one.
Text makeText(Random& r, std::uint64_t seed) {
    Text t;
    const unsigned target = r.between(10, 270);
    while (t.length < target) {
        if (t.length > 0) t.append(r.oneIn(15) ? (r.oneIn(3) ? "\n\n" : "\n") : " ");
        const unsigned piece = r.below(40);
        // Taken after the separator, so that an entity's range begins at its '#', '@' or link and
        // not at the blank before it.
        const unsigned start = t.length;
        // Of the 40 values, 4 make a hashtag, 3 a mention, 2 a link, 3 a phrase and the remaining
        // 28 a plain word.
        if (piece < 4) {
            const std::string tag = r.pick(TAGS);
            t.append("#" + tag);
            t.hashtags.push_back(Hashtag{tag, start, t.length});
        } else if (piece < 7) {
            Mention m{makeUser(r.below(USERS), seed), start, 0};
            t.append("@" + m.user.screenName);
            m.end = t.length;
            t.mentions.push_back(m);
        } else if (piece < 9) {
            Link link;
            link.url = "https://t.co/" + base62(r, 10);
            const std::string path = base62(r, r.between(4, 12));
            link.expanded = "https://example.org/posts/" + path + "?ref=tw&lang=ja";
            link.display = "example.org/posts/" + path.substr(0, 4) + "…";
            t.append(link.url);
            link.start = start;
            link.end = t.length;
            t.links.push_back(link);
        } else if (piece < 12) {
            t.append(r.pick(PHRASES));
        } else {
            t.append(r.pick(WORDS));
        }
    }
    return t;
}

void writeIndices(Writer& w, unsigned start, unsigned end) {
    w.key("indices");
    w.beginArray();
    w.integer(start);
    w.integer(end);
    w.endArray();
}

// Writes one status, with any retweeted one inside it, as an object. The escape flags are fixed at
// construction and text() applies them to the string values, so a nested status has the same style
// as the outer one. The writer is held by reference and must outlive this object.
class StatusWriter {
public:
    StatusWriter(Writer& w, unsigned escapes) : w_(w), escapes_(escapes) {}

    void text(const char* name, const std::string& value) {
        w_.key(name);
        w_.string(value, escapes_);
    }
    // The id goes out as a number and as text, because readers that store numbers as doubles lose
    // digits above 2^53, and ids such as FIRST_STATUS_ID lie far beyond that.
    void id(const char* name, const char* nameOfText, long long value) {
        w_.field(name, value);
        text(nameOfText, std::to_string(value));
    }
    void flag(const char* name, bool value) {
        w_.key(name);
        w_.boolean(value);
    }
    void null(const char* name) {
        w_.key(name);
        w_.null();
    }

    void user(const User& u) {
        w_.beginObject();
        id("id", "id_str", u.id);
        text("name", u.name);
        text("screen_name", u.screenName);
        text("location", u.location);
        text("description", u.description);
        if (u.hasUrl) {
            text("url", u.url);
        } else {
            null("url");
        }
        flag("protected", u.isProtected);
        w_.field("followers_count", u.followers);
        w_.field("friends_count", u.friends);
        w_.field("listed_count", u.listed);
        text("created_at", u.createdAt);
        w_.field("favourites_count", u.favourites);
        flag("verified", u.verified);
        w_.field("statuses_count", u.statuses);
        null("lang");
        text("profile_image_url", u.image);
        flag("default_profile", u.defaultProfile);
        w_.endObject();
    }

    // The entities of `t` shown `shift` code points into the text.
    void entities(const Text& t, unsigned shift) {
        w_.beginObject();
        w_.key("hashtags");
        w_.beginArray();
        for (const Hashtag& h : t.hashtags) {
            w_.beginObject();
            text("text", h.text);
            writeIndices(w_, shift + h.start, shift + h.end);
            w_.endObject();
        }
        w_.endArray();
        w_.key("symbols");
        w_.beginArray();
        w_.endArray();
        w_.key("user_mentions");
        w_.beginArray();
        for (const Mention& m : t.mentions) {
            w_.beginObject();
            text("screen_name", m.user.screenName);
            text("name", m.user.name);
            id("id", "id_str", m.user.id);
            writeIndices(w_, shift + m.start, shift + m.end);
            w_.endObject();
        }
        w_.endArray();
        w_.key("urls");
        w_.beginArray();
        for (const Link& l : t.links) {
            w_.beginObject();
            text("url", l.url);
            text("expanded_url", l.expanded);
            text("display_url", l.display);
            writeIndices(w_, shift + l.start, shift + l.end);
            w_.endObject();
        }
        w_.endArray();
        w_.endObject();
    }

    // One status by `author`; `original` is the author of the status it
    // retweets, null for one that is no retweet (an original is never one).
    // `shared` is the text a retweet passes down to its original; null
    // draws a new one.
    void status(
        Random& r,
        long long statusId,
        long long time,
        const User& author,
        const User* original,
        const Text* shared,
        std::uint64_t seed) {
        // With a shared text, drawn stays empty and nothing is taken from r for it; otherwise the
        // text is the first thing this call draws. The reference below avoids a copy, and drawn
        // lives until the call ends, which covers the nested status that points to it.
        const Text drawn = shared == nullptr ? makeText(r, seed) : Text{};
        const Text& t = shared == nullptr ? drawn : *shared;
        w_.beginObject();
        text("created_at", timeText(time));
        id("id", "id_str", statusId);
        // A retweet shows the original's text behind "RT @name: ".
        Text shown;
        if (original != nullptr) shown.append("RT @" + original->screenName + ": ");
        // With a four-letter name the prefix "RT @anna: " is 10 code points, so a hashtag stored
        // at 0 to 4 is written at 10 to 14. Without a retweet, shown is still empty and the shift
        // is 0.
        const unsigned shift = shown.length;
        shown.append(t.text);
        text("text", shown.text);
        flag("truncated", false);
        w_.key("entities");
        entities(t, shift);
        text("source", r.pick(SOURCES));
        if (r.oneIn(6)) {
            // The result is 1 to 4095995905 below this status's id, so a reply points to an
            // earlier id. It is computed, not looked up, and need not belong to a status in the
            // document.
            const long long repliedTo = statusId - 1 - static_cast<long long>(r.below(1000000)) * 4096;
            w_.field("in_reply_to_status_id", repliedTo);
            const User repliedUser = makeUser(r.below(USERS), seed);
            w_.field("in_reply_to_user_id", repliedUser.id);
        } else {
            null("in_reply_to_status_id");
            null("in_reply_to_user_id");
        }
        w_.key("user");
        user(author);
        null("geo");
        w_.key("coordinates");
        if (r.oneIn(25)) {
            w_.beginObject();
            text("type", "Point");
            w_.key("coordinates");
            w_.beginArray();
            // Longitude comes before latitude, as in GeoJSON. Each draw is made signed before half
            // the range is subtracted, giving -1799000000 to 1799000000 here; an unsigned
            // subtraction would wrap for negative positions.
            const long long lon = static_cast<long long>(r.below(3598000001u)) - 1799000000;
            const long long lat = static_cast<long long>(r.below(1700000001u)) - 850000000;
            w_.number(coordinateText(r, lon));
            w_.number(coordinateText(r, lat));
            w_.endArray();
            w_.endObject();
        } else {
            w_.null();
        }
        null("place");
        null("contributors");
        if (original != nullptr) {
            w_.key("retweeted_status");
            const long long originalId = statusId - 4096 * (1 + static_cast<long long>(r.below(100000)));
            const long long originalTime = time - 1 - static_cast<long long>(r.below(86400));
            // Passing null as the original ends the recursion after one level. The original gets
            // this status's text through &t and shows it without a prefix. It draws its other
            // values from the same r, so the fields written after it depend on those draws.
            status(r, originalId, originalTime, *original, nullptr, &t, seed);
        }
        flag("is_quote_status", false);
        w_.field("retweet_count", skewedCount(r));
        w_.field("favorite_count", original != nullptr ? 0 : skewedCount(r));
        flag("favorited", false);
        flag("retweeted", false);
        // The key is present only when the text holds a link, so readers meet statuses with
        // differing sets of keys.
        if (!t.links.empty()) flag("possibly_sensitive", r.oneIn(20));
        text("lang", r.pick(LANGUAGES));
        w_.endObject();
    }

private:
    Writer& w_;
    unsigned escapes_;
};

// Neighbouring indices are 4194304 apart, and writeStatus adds an offset below that, so ids rise
// with the index and do not collide. Index 2 starts 8388608 above FIRST_STATUS_ID.
long long statusId(unsigned long long index) {
    return FIRST_STATUS_ID + static_cast<long long>(index) * 4096 * 1024;
}

void writeStatus(Writer& w, unsigned long long index, std::uint64_t seed) {
    Random r(seedFor(STATUS_STREAM, 0, index, seed));
    // Raw UTF-8 as the API writes today, or ASCII with \u escapes and "\/"
    // as its first versions did (some of them in upper-case hexadecimal,
    // with HTML's special characters escaped too).
    const unsigned style = r.below(3);
    const unsigned escapes = style == 0   ? ESCAPE_MINIMAL
                             : style == 1 ? ESCAPE_NON_ASCII
                                          : ESCAPE_NON_ASCII | ESCAPE_HTML | ESCAPE_UPPER_HEX;
    const long long id = statusId(index) + static_cast<long long>(r.below(4096 * 1024));
    // Each index owns a window of 13 seconds, index 1 being 13 to 25 seconds after the start, so
    // times rise along with the ids.
    const long long time = FIRST_STATUS_TIME + static_cast<long long>(index) * 13 + r.below(13);
    const User author = makeUser(r.below(USERS), seed);
    if (r.oneIn(5)) {
        const User original = makeUser(r.below(USERS), seed);
        StatusWriter(w, escapes).status(r, id, time, author, &original, nullptr, seed);
    } else {
        StatusWriter(w, escapes).status(r, id, time, author, nullptr, nullptr, seed);
    }
}

}  // namespace

unsigned long long writeTweetsDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    Output output(out);
    Writer w(output, 2);
    w.beginObject();
    w.key("statuses");
    w.beginArray();
    const unsigned long long count =
        writeRecords(w, output, targetBytes, 420, [&](unsigned long long n, std::string& text) {
            Writer line(text, 0);
            writeStatus(line, n, seed);
        });
    w.endArray();
    w.key("search_metadata");
    w.beginObject();
    w.key("completed_in");
    w.number("0.087");
    // statusId(count) is the lower end of the range after the one for index count - 1, so it lies
    // above the ids of statuses 0 to count - 1.
    const long long maxId = statusId(count);
    w.field("max_id", maxId);
    w.field("max_id_str", std::to_string(maxId));
    // Ids in the statuses array start at FIRST_STATUS_ID or above, so one less asks for a page
    // older than all of them.
    w.field(
        "next_results", "?max_id=" + std::to_string(FIRST_STATUS_ID - 1) + "&q=%23JSON&include_entities=1");
    w.field("query", "%23JSON");
    w.field("refresh_url", "?since_id=" + std::to_string(maxId) + "&q=%23JSON&include_entities=1");
    w.field("count", static_cast<long long>(count));
    w.field("since_id", 0);
    w.field("since_id_str", "0");
    w.endObject();
    w.endObject();
    w.end();
    // A result of 0 stands for failure, and main turns it into an error message and exit status 1.
    return output.failed() ? 0 : output.total();
}

}  // namespace makedata
