/*
 * Merges the requested paths into a tree in which shared beginnings are stored once, and lays out
 * matching nested JsonExtractor records. The records point into the tree's own vectors and
 * strings, so the tree must outlive them and keep its shape once they are built. Extraction
 * results land in the nodes marked whole; answer() then finds each path's value there, walking
 * further into it when a shorter path already took an enclosing value.
 */
#include "PathRequest.h"

#include <algorithm>
#include <cstring>

namespace tool {

struct PathRequest::Node {
    bool whole = false;  // some path ends here: take the whole value
    json::JsonElement result{};
    std::vector<PathStep> keys;  // one per child, in the order first given
    std::vector<std::unique_ptr<Node>> children;
    // The record lists of this node's children, filled by build().
    std::vector<const char*> fields;
    std::vector<unsigned long long> indices;
    std::vector<json::JsonExtractor> records;

    // Finds the child for a key or adds it. keys and children grow together, so the same index
    // serves both.
    Node* child(const PathStep& key) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k] == key) return children[k].get();
        }
        keys.push_back(key);
        children.push_back(std::make_unique<Node>());
        return children.back().get();
    }
};

namespace {

using Node = PathRequest::Node;

void buildRecord(Node& node, json::JsonExtractor& x, std::vector<json::JsonElement*>& results) {
    x = json::JsonExtractor{0, nullptr, nullptr, nullptr, nullptr, nullptr};
    // A whole node takes its entire value, so its children get no records: with paths a and a.b,
    // only a is extracted.
    if (node.whole) {
        x.result = &node.result;
        results.push_back(&node.result);
        return;
    }
    const std::size_t n = node.keys.size();
    node.fields.assign(n, nullptr);
    node.indices.assign(n, NO_INDEX);
    // Sized before the recursion, which holds references to the elements; a later resize would
    // leave the record pointers dangling.
    node.records.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const PathStep& key = node.keys[k];
        if (key.isIndex) {
            node.indices[k] = key.index;
        } else {
            // Borrowed from the key's string. Each child has either a name here or an index above,
            // and the unused one stays null or NO_INDEX.
            node.fields[k] = key.name.c_str();
        }
        buildRecord(*node.children[k], node.records[k], results);
    }
    x.count = n;
    x.fields = node.fields.data();
    x.indices = node.indices.data();
    x.children = node.records.data();
}

const json::JsonElement* member(const json::JsonElement& object, const std::string& name) {
    // A name that occurs twice: the first value, as extraction answers it.
    for (const json::JsonObjectField* f = object.value.firstField; f != nullptr; f = f->next) {
        if (name == f->name) return f->element;
    }
    return nullptr;
}

// Items form a linked list, so this takes index steps; an index past the end gives null.
const json::JsonElement* item(const json::JsonElement& array, unsigned long long index) {
    const json::JsonArrayItem* it = array.value.firstItem;
    for (unsigned long long i = 0; it != nullptr && i < index; ++i)
        it = it->next;
    return it != nullptr ? it->element : nullptr;
}

}  // namespace

PathRequest::PathRequest(const std::vector<std::vector<PathStep>>& paths) : tree_(std::make_unique<Node>()) {
    for (const std::vector<PathStep>& steps : paths) {
        Node* node = tree_.get();
        for (const PathStep& step : steps)
            node = node->child(step);
        node->whole = true;
    }
    buildRecord(*tree_, root_, results_);
    // A second pass, because a later path can mark a node on an earlier one as whole. For a.b
    // followed by a, both answers use the node for a: a.b with depth 1, leaving step b for
    // answer(), and a with nothing left. The search always finds its key, and the loop ends by the
    // path's own last node, since the first pass added both.
    for (const std::vector<PathStep>& steps : paths) {
        const Node* node = tree_.get();
        std::size_t depth = 0;
        while (!node->whole) {
            const std::size_t k = static_cast<std::size_t>(
                std::find(node->keys.begin(), node->keys.end(), steps[depth]) - node->keys.begin());
            node = node->children[k].get();
            ++depth;
        }
        answers_.push_back(Answer{node, depth, steps});
    }
    clearResults();
}

PathRequest::~PathRequest() = default;

// Only the type is reset, which is what answer() tests, so this must run before the records are
// used for another document.
void PathRequest::clearResults() {
    for (json::JsonElement* result : results_)
        result->type = json::JSON_TYPE_UNDEFINED;
}

// Gives null when nothing was extracted, when a remaining step meets a value of the wrong type, or
// when the name or index is absent. The pointer leads into the stored results, so it is of use
// only until they are cleared or filled again.
const json::JsonElement* PathRequest::answer(std::size_t i) const {
    const Answer& a = answers_[i];
    const json::JsonElement* e = &a.leaf->result;
    if (e->type == json::JSON_TYPE_UNDEFINED) return nullptr;
    for (std::size_t d = a.depth; d < a.steps.size() && e != nullptr; ++d) {
        const PathStep& step = a.steps[d];
        if (step.isIndex) {
            e = e->type == json::JSON_TYPE_ARRAY ? item(*e, step.index) : nullptr;
        } else {
            e = e->type == json::JSON_TYPE_OBJECT ? member(*e, step.name) : nullptr;
        }
    }
    return e;
}

}  // namespace tool
