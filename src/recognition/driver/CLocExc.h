#pragma once
// The failures of recognition that travel as exceptions, thrown and caught by value. A candidate that cannot be
// completed throws a member of the CLocExc branch, and the loop over candidates drops it and goes on. An index
// outside a fixed table throws a member of the CLocExc_BadNum branch, which no handler catches: every caller
// keeps its indexes in bounds, so one marks a broken invariant. Only the members page analysis raises so far are
// here; the note recognisers add theirs beside them.

#include <string>

namespace corv {

struct CLocExc {
    virtual ~CLocExc() = default;
    virtual std::string GetText() const { return "CLocExc - unknown"; }
};

struct CLocExc_BadStaveParams : CLocExc {
    std::string GetText() const override { return "CLocExc_BadStaveParams"; }
};

struct CLocExc_BadStaveParamsTrBuf : CLocExc {
    std::string GetText() const override { return "CLocExc_BadStaveParamsTrBuf"; }
};

struct CLocExc_BadStaveParamsCut : CLocExc {
    std::string GetText() const override { return "CLocExc_BadStaveParamsCut"; }
};

// Not derived from CLocExc: a handler for candidate failures never catches an index error.
struct CLocExc_BadNum {
    explicit CLocExc_BadNum(int index) : value(index) {}
    virtual ~CLocExc_BadNum() = default;
    virtual std::string GetText() const { return "CLocExc_BadNum(" + std::to_string(value) + ")"; }
    int value;
};

struct CLocExc_BadStaveParamsTrBufNum : CLocExc_BadNum {
    using CLocExc_BadNum::CLocExc_BadNum;
    std::string GetText() const override { return "CLocExc_BadStaveParamsTrBufNum(" + std::to_string(value) + ")"; }
};

}  // namespace corv
