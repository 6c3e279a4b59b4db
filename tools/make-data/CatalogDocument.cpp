// The catalog shape: a shop's product feed, one product per line. Each
// product is a nested object of many short names: prices as objects of a
// currency and an amount with two decimals, stock counts, an attributes
// object whose members differ from product to product, variants, ratings
// with reals, and titles and descriptions in several languages.
#include <string>
#include <vector>

#include "CivilTime.h"
#include "RandomText.h"
#include "ShapeDocuments.h"

namespace makedata {

namespace {

// The first argument to seedFor. The show document passes 1, 2 and 3 in that place, so another
// kind of record needs a number of its own to keep its draws apart from these.
constexpr std::uint64_t PRODUCT_STREAM = 8;
constexpr long long FIRST_PRODUCT_ID = 400000;
constexpr long long FEED_TIME = 1772323200;  // 2026-03-01 00:00:00 UTC

const char* const BRANDS[] = {
    "Northwind",
    "Fjällräven",
    "Acme",
    "Brightline",
    "Løvgren & Co",
    "Müller Haus",
    "Café Noir",
    "Kōbō",
    "Hanami",
    "Sol y Mar",
    "Trailhead",
    "Ironbark",
};
const char* const ADJECTIVES[] = {
    "Classic",
    "Ultralight",
    "Compact",
    "Pro",
    "Wasserdichte",
    "Légère",
    "Everyday",
    "Thermal",
    "Recycled",
    "Große",
    "Mini",
    "Heritage",
};
const char* const NOUNS[] = {
    "Rain Jacket",
    "Backpack 28L",
    "Trail Runner",
    "Daunenjacke",
    "Thermoskanne",
    "Tasse à café",
    "Water Bottle",
    "Headlamp",
    "水筒",
    "タンブラー",
    "Чайник",
    "Hoodie",
    "Sleeping Bag",
    "Wool Socks",
    "Mochila",
    "Laptop Sleeve 15.6\"",
};
const char* const CATEGORIES[] = {
    "Outdoor",
    "Clothing",
    "Jackets",
    "Footwear",
    "Bags",
    "Kitchen",
    "Drinkware",
    "Camping",
    "Electronics",
    "Accessories",
    "Sale",
    "Neuheiten",
    "Geschenke",
    "Été",
};
// Pieces of a description: plain sentences, a few with quotes that a JSON
// writer escapes, a few in other scripts.
const char* const SENTENCES[] = {
    "Built for long days on the trail.",
    "Machine washable at 30 °C.",
    "Our \"Classic\" fit, cut a little longer at the back.",
    "Made from 100% recycled polyester.",
    "Fits laptops up to 15.6\" wide.",
    "Keeps drinks hot for 12 hours and cold for 24.",
    "Wasserdicht bis 10.000 mm Wassersäule.",
    "Léger, compact et résistant à l'eau.",
    "アウトドアにも日常にも。",
    "Подходит для походов.",
    "Reflective details for visibility after dark.",
    "Ships in plastic-free packaging.",
    "Two-way zip; the \"quiet\" pull does not rattle.",
    "Lifetime warranty against defects.",
};
// EUR stands three times among the eight entries, so an even pick lands on it three times in
// eight.
const char* const CURRENCIES[] = {"EUR", "EUR", "EUR", "USD", "GBP", "SEK", "JPY", "CHF"};
const char* const SIZES[] = {"XS", "S", "M", "L", "XL", "XXL", "One size", "38", "40", "42", "44"};
const char* const COLOURS[] = {
    "black",
    "navy",
    "Waldgrün",
    "rouge",
    "sand",
    "slate grey",
    "ochre",
    "藍色",
    "off-white",
};
const char* const MATERIALS[] = {
    "cotton",
    "merino wool",
    "recycled polyester",
    "stainless steel",
    "ripstop nylon",
    "Baumwolle",
    "bambou",
};
const char* const ORIGINS[] = {"Portugal", "Vietnam", "Deutschland", "China", "Türkiye", "日本", "Perú"};
const char* const CERTIFICATES[] = {"OEKO-TEX", "bluesign", "GOTS", "Fair Trade", "FSC", "B Corp"};
const char* const WAREHOUSES[] = {"DE-BER-1", "DE-HAM-2", "NL-AMS-1", "SE-GOT-1", "US-NJ-3"};

// The attributes' names; every product has 5 to 20 of them, in its own
// order, each with the value type its name implies.
const char* const ATTRIBUTES[] = {
    "material",      "weight_g",   "waterproof",   "colour_family", "origin",         "warranty_years",
    "dimensions_cm", "capacity_l", "care",         "certificates",  "recycled_share", "gender",
    "season",        "battery",    "energy_class", "lumen",         "ip_rating",      "insulation",
    "vegan",         "größe_eu",   "pattern",      "closure",       "pockets",        "temperature_c",
};

// `which` is an index into ATTRIBUTES, and the case numbers are those same indices: 0 is
// "material", 22 is "pockets", and the default takes 23, "temperature_c". Moving a name in the
// table means moving its case as well, or the name gets another one's value type.
void writeAttribute(Writer& w, Random& r, unsigned which) {
    w.key(ATTRIBUTES[which]);
    switch (which) {
        case 0: w.string(r.pick(MATERIALS)); break;
        case 1: w.integer(r.between(40, 4000)); break;
        case 2: w.boolean(r.oneIn(2)); break;
        case 3: w.string(r.pick(COLOURS)); break;
        case 4: w.string(r.pick(ORIGINS)); break;
        case 5: w.integer(r.between(1, 10)); break;
        case 6:
            w.beginArray();
            // The draws are whole tenths, written with one decimal: 1234 comes out as 123.4, and
            // the range is 1.0 to 900.0.
            for (int i = 0; i < 3; ++i)
                w.real(r.between(10, 9000), 1);
            w.endArray();
            break;
        case 7: w.real(r.between(3, 900), 2); break;
        case 8: w.string(r.oneIn(2) ? "machine wash 30 °C" : "hand wash only"); break;
        case 9: {
            w.beginArray();
            // None, one or two certificates; none leaves an empty array, not a missing member.
            const unsigned count = r.below(3);
            for (unsigned i : distinctIndices(r, countOf(CERTIFICATES), count))
                w.string(CERTIFICATES[i]);
            w.endArray();
            break;
        }
        // Hundredths from 0 to 100, so the share runs from 0.00 to 1.00.
        case 10: w.real(r.below(101), 2); break;
        case 11: w.string(r.pick({"unisex", "women", "men", "kids"})); break;
        case 12: w.string(r.pick({"all-season", "summer", "winter", "3-season"})); break;
        // The same member is null in about half of the products that have it and a nested object
        // in the rest, so a reader must accept both.
        case 13:
            if (r.oneIn(2)) {
                w.null();
            } else {
                w.beginObject();
                w.field("type", r.oneIn(2) ? "Li-ion" : "AAA");
                w.field("capacity_mah", r.between(300, 5000));
                w.key("removable");
                w.boolean(r.oneIn(3));
                w.endObject();
            }
            break;
        case 14: w.string(r.pick({"A", "B", "C", "A++"})); break;
        case 15: w.integer(r.between(50, 1600)); break;
        case 16: w.string(r.pick({"IPX4", "IP67", "IPX7"})); break;
        case 17:
            if (r.oneIn(3)) {
                w.null();
            } else {
                w.string(r.pick({"down 90/10", "synthetic", "PrimaLoft®"}));
            }
            break;
        case 18: w.boolean(r.oneIn(3)); break;
        case 19: w.integer(r.between(34, 48)); break;
        case 20: w.string(r.pick({"solid", "striped", "check", "camouflage"})); break;
        case 21: w.string(r.pick({"zip", "buttons", "drawcord", "Klettverschluss"})); break;
        case 22: w.integer(r.below(9)); break;
        default: {
            // A comfort range that may reach below zero.
            const long long low = static_cast<long long>(r.below(30)) - 20;
            w.beginArray();
            w.integer(low);
            // The first draw puts low between -20 and 9, and the upper end lies 5 to 25 above it,
            // so the pair is always in rising order. A draw of 3 gives -17, and a second draw of
            // 10 then gives -7.
            w.integer(low + r.between(5, 25));
            w.endArray();
            break;
        }
    }
}

// The amount stays a whole number of cents until it is written, so no rounding creeps in: 1299
// becomes 12.99.
void writePrice(Writer& w, const char* currency, unsigned cents) {
    w.beginObject();
    w.field("currency", currency);
    w.key("amount");
    w.real(cents, 2);
    w.endObject();
}

// Distinct sentences to 50 to about 300 bytes.
std::string description(Random& r) {
    const unsigned target = r.between(50, 240);
    std::string text;
    // Asking for as many indices as there are sentences gives all of them in a drawn order, so no
    // sentence repeats and the loop ends even if the target is never met.
    for (unsigned which : distinctIndices(r, countOf(SENTENCES), countOf(SENTENCES))) {
        // The length is tested before a sentence is added, so the last one may run past the
        // target. It counts UTF-8 bytes, not characters.
        if (text.size() >= target) break;
        if (!text.empty()) text += ' ';
        text += SENTENCES[which];
    }
    return text;
}

// Each product seeds its own generator from its index and the document's seed, so it comes out the
// same whatever was written before it. Within the product the order of draws matters: adding,
// removing or moving one changes the values drawn after it.
void writeProduct(Writer& w, unsigned long long index, std::uint64_t seed) {
    Random r(seedFor(PRODUCT_STREAM, 0, index, seed));
    const long long id = FIRST_PRODUCT_ID + static_cast<long long>(index);
    const std::string brand = r.pick(BRANDS);
    // Index 12 gives id 400012 and a sku that begins "NW-400012-". It is kept in a variable
    // because the variants append their size to it.
    const std::string sku = "NW-" + std::to_string(id) + "-" + hexText(r, 4);
    w.beginObject();
    w.field("id", id);
    w.field("sku", sku);
    // One draw per statement: the order of operands is unspecified.
    const std::string adjective = r.pick(ADJECTIVES);
    const std::string noun = r.pick(NOUNS);
    w.field("title", brand + " " + adjective + " " + noun);
    w.field("brand", brand);
    w.key("categories");
    w.beginArray();
    // The count is drawn while the arguments are evaluated, before distinctIndices makes its own
    // draws from the same generator, so the order is fixed.
    for (unsigned i : distinctIndices(r, countOf(CATEGORIES), r.between(1, 4)))
        w.string(CATEGORIES[i]);
    w.endArray();
    w.field("description", description(r));

    const char* const currency = r.pick(CURRENCIES);
    const unsigned tens = r.between(19, 4999);
    // The last digit is a 9 or a 5: tens of 129 gives 1299 or 1295 cents. The lowest price is 1.95
    // and the highest 499.99.
    const unsigned cents = tens * 10 + (r.oneIn(2) ? 9 : 5);
    w.key("price");
    writePrice(w, currency, cents);
    w.key("list_price");
    // About one product in four has a list price. It adds 1 to 100 whole currency units, so it is
    // always above the price and keeps its decimals: 12.99 plus 20 is 32.99.
    if (r.oneIn(4)) {
        writePrice(w, currency, cents + r.between(1, 100) * 100);
    } else {
        w.null();
    }
    w.key("tax_rate");
    // 7 or 19 hundredths, written as 0.07 or 0.19.
    w.real(r.oneIn(5) ? 7 : 19, 2);

    w.key("stock");
    w.beginObject();
    // Summed while the warehouses are written, so the total can only follow the array and always
    // agrees with its counts.
    unsigned available = 0;
    w.key("warehouses");
    w.beginArray();
    // Up to three warehouses; with none the array is empty and the product counts as out of stock.
    for (unsigned i : distinctIndices(r, countOf(WAREHOUSES), r.below(4))) {
        const unsigned count = r.oneIn(5) ? 0 : r.between(1, 500);
        available += count;
        w.beginObject();
        w.field("id", WAREHOUSES[i]);
        w.field("count", count);
        w.endObject();
    }
    w.endArray();
    w.field("available", available);
    // At most a quarter of the stock is reserved. The + 1 keeps the bound above zero: with 10
    // available the draw is 0 to 2, and with 0 available it can only be 0.
    w.field("reserved", r.below(available / 4 + 1));
    w.key("backorder");
    // The draw is made only when nothing is available, so the number of draws depends on the
    // stock.
    w.boolean(available == 0 && r.oneIn(2));
    w.endObject();

    w.key("attributes");
    w.beginObject();
    for (unsigned which : distinctIndices(r, countOf(ATTRIBUTES), r.between(5, 20)))
        writeAttribute(w, r, which);
    w.endObject();

    w.key("variants");
    w.beginArray();
    // Up to five sizes, all different, so the variant skus built from them differ within a
    // product.
    const std::vector<unsigned> sizes = distinctIndices(r, countOf(SIZES), r.below(6));
    for (unsigned size : sizes) {
        w.beginObject();
        w.field("sku", sku + "-" + SIZES[size]);
        w.field("size", SIZES[size]);
        w.field("colour", r.pick(COLOURS));
        w.field("stock", r.below(80));
        w.key("price_delta");
        if (r.oneIn(4)) {
            writePrice(w, currency, r.between(1, 20) * 100);
        } else {
            w.null();
        }
        w.endObject();
    }
    w.endArray();

    w.key("ratings");
    if (r.oneIn(6)) {
        w.null();
    } else {
        // At least one rating, since the average below divides by this count.
        const unsigned count = r.between(1, 2500);
        w.beginObject();
        // The average of a made-up distribution of stars, to two places.
        unsigned stars[5];
        unsigned left = count;
        unsigned long long total = 0;
        // From five stars down to two, each takes a drawn part of what is left, so the five
        // numbers always add up to count. With 10 ratings, draws of 6, 3, 0 and 1 leave none for
        // one star and a total of 30 + 12 + 0 + 2 = 44.
        for (unsigned s = 5; s >= 2; --s) {
            stars[s - 1] = r.below(left + 1);
            left -= stars[s - 1];
            total += static_cast<unsigned long long>(s) * stars[s - 1];
        }
        stars[0] = left;
        total += left;
        w.key("average");
        // The average in hundredths; adding half of count before dividing rounds to the nearest. A
        // total of 14 over 3 ratings gives (1400 + 1) / 3 = 467, written as 4.67.
        w.real((total * 100 + count / 2) / count, 2);
        w.field("count", count);
        w.key("stars");
        w.beginArray();
        // Ones come first and fives last, the reverse of the order in which they were drawn.
        for (unsigned s : stars)
            w.integer(s);
        w.endArray();
        w.key("recommend_share");
        w.real(r.below(10001), 4);
        w.endObject();
    }

    w.key("images");
    w.beginArray();
    const unsigned images = r.between(1, 4);
    for (unsigned i = 1; i <= images; ++i)
        w.string("https://cdn.example.com/p/" + std::to_string(id) + "/" + std::to_string(i) + ".jpg");
    w.endArray();
    w.key("barcode");
    if (r.oneIn(5)) {
        w.null();
    } else {
        // The lower bounds fix the digits at eight and three, so with the leading "40" the text
        // always has 13 digits without padding.
        const unsigned maker = r.between(10000000, 99999999);
        const unsigned item = r.between(100, 999);
        w.string("40" + std::to_string(maker) + std::to_string(item));
    }
    w.key("active");
    w.boolean(!r.oneIn(12));
    // Goes back by less than 90 days from the fixed feed time and not from the clock, so a seed
    // gives the same timestamps on any day.
    const long long updated = FEED_TIME - static_cast<long long>(r.below(90 * 86400));
    w.field("updated_at", isoTime(updated, r.below(1000)));
    w.endObject();
}

}  // namespace

// Writes the head of the feed, lets writeRecords call back for one product at a time, then closes
// the document.
unsigned long long writeCatalogDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    Output output(out);
    Writer w(output, 2);
    w.beginObject();
    w.field("catalog", "Northwind Outfitters: spring range");
    w.field("locale", "de-DE");
    w.field("generated_at", isoTime(FEED_TIME, 0));
    w.key("products");
    w.beginArray();
    const unsigned long long products =
        writeRecords(w, output, targetBytes, 30, [&](unsigned long long n, std::string& text) {
            // Each product is written into `text` by a Writer of its own, set to 0 where the outer
            // one has 2.
            Writer line(text, 0);
            writeProduct(line, n, seed);
        });
    w.endArray();
    // Stands after the array because the number is known only once writeRecords returns.
    w.field("product_count", static_cast<long long>(products));
    w.endObject();
    w.end();
    // A failed write is reported as 0, so the caller does not take the size of a partial file for
    // a result.
    return output.failed() ? 0 : output.total();
}

}  // namespace makedata
