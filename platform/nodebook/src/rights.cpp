/*
 * Answers the rights questions of nodebook.h from the shared vocabulary. Each public call takes
 * its own reference to the vocabulary once and reads only that, so a concurrent forgetVocabulary
 * cannot change it mid-call. Both tree builders run one recursive walk from the top nodes, with a
 * filter that decides which function codes stay. tqRemoveFuncCodes instead prunes a tree the
 * caller already holds and never loads the vocabulary.
 */
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "nodebook/nodebook.h"
#include "nodebook/vocabulary.h"

using cpp::lang::String;
using nodebook::detail::Func;
using nodebook::detail::Node;
using nodebook::detail::Vocabulary;
using nodebook::detail::codeKey;
using nodebook::detail::vocabulary;

namespace {

using KeySet = std::unordered_set<std::u16string>;

// The bit of `role`; 0 for a value that is not one of the four roles.
unsigned roleBit(DEV_USER_TYPE role) {
    // A role is a single bit, so a combined value such as 3 matches no case and gets 0, which
    // every filter below treats as matching no code.
    switch (role) {
        case DEV_USER_SYSTEM:
        case DEV_USER_ADMIN:
        case DEV_USER_AUDIT:
        case DEV_USER_NORMAL:
            return static_cast<unsigned>(role);
    }
    return 0;
}

// Folding makes "backup" and "BACKUP" one key, so repeated or differently cased codes count once.
KeySet keysOf(const std::vector<String>& codes) {
    KeySet keys;
    for (const String& code : codes) keys.insert(codeKey(code));
    return keys;
}

// Fills `out` with node `n` and the part of its subtree whose function codes
// `keep` accepts. False when nothing is left, so the caller drops the node.
template <typename Keep>
bool buildNode(const Vocabulary& v, std::size_t n, const Keep& keep, tqNodeObject& out) {
    const Node& node = v.nodes[n];
    out.code = node.code;
    out.name = node.name;
    // An object whose codes all fail the filter adds no entry, and a child is kept only when its
    // own call found something, so empty branches vanish from the bottom up.
    for (std::size_t o : node.objects) {
        tqNodeEntry entry;
        entry.objectCode = v.objects[o].code;
        for (std::size_t f : v.objects[o].funcs) {
            if (keep(v.funcs[f])) entry.funcCodes.push_back(v.funcs[f].code);
        }
        if (!entry.funcCodes.empty()) out.entries.push_back(std::move(entry));
    }
    for (std::size_t c : node.children) {
        tqNodeObject child;
        if (buildNode(v, c, keep, child)) out.children.push_back(std::move(child));
    }
    return !out.entries.empty() || !out.children.empty();
}

template <typename Keep>
void appendTree(const Vocabulary& v, const Keep& keep, std::vector<tqNodeObject>& nodes) {
    for (std::size_t n = 0; n < v.nodes.size(); ++n) {
        // Only parentless nodes start a tree; the parser stores parents before children, so this
        // order is the file order of the top nodes.
        if (v.nodes[n].parent != nodebook::detail::NO_PARENT) continue;
        tqNodeObject top;
        if (buildNode(v, n, keep, top)) nodes.push_back(std::move(top));
    }
}

void removeCodes(const KeySet& keys, std::vector<tqNodeObject>& nodes) {
    for (tqNodeObject& node : nodes) {
        for (tqNodeEntry& entry : node.entries) {
            auto& codes = entry.funcCodes;
            codes.erase(std::remove_if(codes.begin(), codes.end(),
                                       [&](const String& c) { return keys.count(codeKey(c)) != 0; }),
                        codes.end());
        }
        node.entries.erase(std::remove_if(node.entries.begin(), node.entries.end(),
                                          [](const tqNodeEntry& e) { return e.funcCodes.empty(); }),
                           node.entries.end());
        // Children are pruned before the erase below tests this level, so a node whose only
        // content was a subtree that has just emptied goes too.
        removeCodes(keys, node.children);
    }
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](const tqNodeObject& n) { return n.entries.empty() && n.children.empty(); }),
                nodes.end());
}

}  // namespace

std::vector<String> tqGetFuncCodes(DEV_USER_TYPE role) {
    const auto v = vocabulary();
    const unsigned bit = roleBit(role);
    std::vector<String> codes;
    for (const Func& func : v->funcs) {
        // An unknown role gives bit 0, so the list comes back empty.
        if ((func.defaults & bit) != 0) codes.push_back(func.code);
    }
    return codes;
}

bool tqCheckFuncCodes(DEV_USER_TYPE role, const String& codes) {
    const auto v = vocabulary();
    const unsigned bit = roleBit(role);
    if (bit == 0 || codes.isEmpty()) return false;
    // Example: admin and " Backup , restore": each item is trimmed and looked up ignoring case; it
    // must name a function, not a node or object, whose allowed bits include 2. The first item
    // failing ends the check.
    for (const String& item : codes.split(String(u","))) {
        const Vocabulary::Ref* ref = v->find(item.trim());
        if (ref == nullptr || ref->kind != Vocabulary::FUNC) return false;
        if ((v->funcs[ref->index].allowed & bit) == 0) return false;
    }
    return true;
}

void tqGetNodeObjects(DEV_USER_TYPE role, std::vector<tqNodeObject>& nodes) {
    const auto v = vocabulary();
    const unsigned bit = roleBit(role);
    appendTree(*v, [bit](const Func& f) { return (f.allowed & bit) != 0; }, nodes);
}

void tqGetNodeObjects(DEV_USER_TYPE role, const std::vector<String>& codes,
                      std::vector<tqNodeObject>& nodes) {
    const auto v = vocabulary();
    const unsigned bit = roleBit(role);
    const KeySet keys = keysOf(codes);
    // The walk visits each vocabulary function once, so a code given several times still appears
    // once.
    appendTree(
        *v, [&](const Func& f) { return (f.allowed & bit) != 0 && keys.count(codeKey(f.code)) != 0; },
        nodes);
}

void tqRemoveFuncCodes(const std::vector<String>& codes, std::vector<tqNodeObject>& nodes) {
    removeCodes(keysOf(codes), nodes);
}

String tqGetObjectName(const String& code) {
    const auto v = vocabulary();
    const Vocabulary::Ref* ref = v->find(code);
    if (ref == nullptr) return code;
    switch (ref->kind) {
        case Vocabulary::NODE:
            return v->nodes[ref->index].name;
        case Vocabulary::OBJECT:
            return v->objects[ref->index].name;
        case Vocabulary::FUNC:
            return v->funcs[ref->index].name;
    }
    // Reached only for a kind outside the three.
    return code;
}
