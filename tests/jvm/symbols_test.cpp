// What libkiwadorin.so shows a host: exactly the native entry, the host callbacks and the
// host operations, and nothing of the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "host_table.h"

namespace {

// "name" -> nm's type letter, for every defined dynamic symbol.
std::map<std::string, std::string> exportedSymbols() {
    std::map<std::string, std::string> out;
    std::string cmd = std::string(KW_NM) + " -D --defined-only '" + KW_GAME_SO + "'";
    FILE* p = popen(cmd.c_str(), "r");
    // An empty map stands for failure; the test stops on it instead of reporting every expected
    // name as missing.
    if (!p) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        // A full nm line is address, type and name, so the name lands in c and its type letter in
        // b; with two columns c stays empty and the type and name move to a and b.
        std::istringstream in(line);
        std::string a, b, c;
        in >> a >> b >> c;
        if (c.empty()) out[b] = a;  // no address column
        else out[c] = b;
    }
    pclose(p);
    return out;
}

}  // namespace

TEST(LibrarySymbols, ExportsExactlyTheHostInterface) {
    std::set<std::string> expected = {"JNI_OnLoad"};
    for (auto& op : hosttable::hostOps()) expected.insert(op.native);
    for (auto& cb : hosttable::callbacks()) expected.insert(cb.exported);
    // The set drops duplicates, so a name listed twice among the 77 would leave the size short and
    // fail here.
    ASSERT_EQ(expected.size(), 1u + 55u + 21u);

    auto syms = exportedSymbols();
    ASSERT_FALSE(syms.empty()) << "could not read the symbols of " << KW_GAME_SO;
    std::set<std::string> names;
    for (auto& [name, type] : syms) {
        names.insert(name);
        if (expected.count(name)) {
            // T is nm's letter for a global symbol in the text section; a weak or data symbol has
            // another letter and fails.
            EXPECT_EQ(type, "T") << name << " must be a function in the text section";
        }
    }
    std::vector<std::string> missing, extra;
    for (auto& n : expected)
        if (!names.count(n)) missing.push_back(n);
    for (auto& n : names)
        if (!expected.count(n)) extra.push_back(n);
    EXPECT_TRUE(missing.empty()) << "not exported: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "exported but not part of the host interface: " << ::testing::PrintToString(extra);
}
