#pragma once
// One exact trace of what happened, in order: a test checks the whole sequence at once rather
// than many small asserts. Components under test note entries with NoteTrace; a TraceTest
// collects them for the length of one test (outside one, notes go nowhere).
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"

namespace mergetd::test {

inline std::vector<std::string>*& CurrentTrace() {
    static std::vector<std::string>* trace = nullptr;
    return trace;
}

inline void NoteTrace(std::string entry) {
    if (std::vector<std::string>* trace = CurrentTrace()) trace->push_back(std::move(entry));
}

class TraceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CurrentTrace() = &trace;
    }
    void TearDown() override {
        EngineTest::TearDown();
        CurrentTrace() = nullptr;
    }
    std::vector<std::string> trace;
};

}  // namespace mergetd::test
