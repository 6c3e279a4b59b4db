/*
 * Greedy reduction: the search walks the values of the best document so far in preorder, tries a
 * numbered series of edits on each, and keeps the first candidate that fails the same way. It then
 * starts again from the root of the smaller document. The search ends when a full pass finds
 * nothing to keep or the attempts run out.
 */
#include "Shrinker.h"

#include <vector>

namespace property {

namespace {

// Preorder, so an index names the same value in every copy of a document. The pointers hold only
// until a vector in the tree changes.
void collect(Value& v, std::vector<Value*>& out) {
    out.push_back(&v);
    for (Value& i : v.items)
        collect(i, out);
}

// Candidate edits of the value at preorder index `at`, smallest results
// first. Each edit is applied to a fresh copy of `d`.
class Candidates {
public:
    // Keeps a reference, so `d` must outlive this object and stay unchanged while next() is in
    // use; `at` must be a valid preorder index.
    Candidates(const Document& d, std::size_t at) : base(d), at(at) {}

    // The next candidate in `out`; false when there is none left.
    bool next(Document& out) {
        for (;;) {
            out = base;
            std::vector<Value*> all;
            collect(out.root, all);
            Value& v = *all[at];
            std::size_t n = v.items.size();
            // The step number is decoded by subtracting the size of each group of edits. With 4
            // members, steps 0-3 promote a member, 4 and 5 drop a half, 6-9 drop one member, and
            // later ones edit text.
            std::size_t k = step++;
            // 1. Replace a container by one of its members.
            if (k < n) {
                // Copied out first, because assigning to `v` destroys the items that hold the
                // child.
                Value child = v.items[k];
                v = std::move(child);
                return true;
            }
            k -= n;
            // 2. Drop the first or the second half of the members, then one.
            if (k < 2) {
                // With one member a half would be nothing or everything; go on to the next step.
                if (n < 2) continue;
                std::size_t half = n / 2;
                std::size_t from = k == 0 ? 0 : half, to = k == 0 ? half : n;
                v.items.erase(
                    v.items.begin() + static_cast<long>(from), v.items.begin() + static_cast<long>(to));
                // Names run parallel to items, so both lose the same range; an array has no names.
                if (!v.names.empty()) {
                    v.names.erase(
                        v.names.begin() + static_cast<long>(from), v.names.begin() + static_cast<long>(to));
                }
                return true;
            }
            k -= 2;
            if (k < n) {
                v.items.erase(v.items.begin() + static_cast<long>(k));
                if (!v.names.empty()) v.names.erase(v.names.begin() + static_cast<long>(k));
                return true;
            }
            k -= n;
            // 3. Shorten a string or a name: halves, then one character.
            std::vector<std::vector<Piece>*> texts;
            if (v.kind == Kind::String) texts.push_back(&v.pieces);
            for (auto& name : v.names)
                texts.push_back(&name);
            for (std::vector<Piece>* t : texts) {
                std::size_t m = t->size();
                // Three pieces give five options: two halves, then each single piece. One piece
                // gives only its removal.
                std::size_t options = m >= 2 ? 2 + m : m;
                if (k >= options) {
                    k -= options;
                    continue;
                }
                if (m >= 2 && k < 2) {
                    std::size_t half = m / 2;
                    if (k == 0)
                        t->erase(t->begin(), t->begin() + static_cast<long>(half));
                    else
                        t->erase(t->begin() + static_cast<long>(half), t->end());
                } else {
                    t->erase(t->begin() + static_cast<long>(m >= 2 ? k - 2 : k));
                }
                return true;
            }
            // 4. A number that is not plain zero becomes 0.
            if (v.kind == Kind::Number && k == 0 && v.number != "0") {
                v.number = "0";
                v.approximate = false;
                v.canonical = "0";
                return true;
            }
            return false;
        }
    }

private:
    const Document& base;
    std::size_t at;
    std::size_t step = 0;
};

}  // namespace

Document shrink(
    const Document& failing, const std::function<std::string(const Document&)>& failure, unsigned attempts) {
    Document best = failing;
    // The first three characters of the description identify the property that broke.
    std::string tag = failure(best).substr(0, 3);
    bool progress = true;
    while (progress && attempts > 0) {
        progress = false;
        std::vector<Value*> all;
        collect(best.root, all);
        for (std::size_t at = 0; at < all.size() && !progress && attempts > 0; ++at) {
            Candidates c(best, at);
            Document candidate;
            while (attempts > 0 && c.next(candidate)) {
                --attempts;
                std::string f = failure(candidate);
                if (!f.empty() && f.compare(0, 3, tag) == 0) {
                    // This changes the document `c` refers to and leaves `all` stale, so both
                    // loops must end here.
                    best = std::move(candidate);
                    progress = true;
                    break;
                }
            }
        }
    }
    return best;
}

}  // namespace property
