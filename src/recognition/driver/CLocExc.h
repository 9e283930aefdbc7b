#pragma once
// The failures of recognition that travel as exceptions, thrown and caught by value. A candidate that cannot be
// completed throws a member of the CLocExc branch, and the loop over candidates drops it and goes on. An index
// outside a fixed table throws a member of the CLocExc_BadNum branch, which no handler catches: every caller
// keeps its indexes in bounds, so one marks a broken invariant. This header is the family's one home: the page
// analysis, the note recognisers and the symbol localizers all raise and catch the members declared here.

#include <string>

namespace corv {

struct CLocExc {
    virtual ~CLocExc() = default;
    virtual std::string GetText() const { return "CLocExc - unknown"; }
};

struct CLocExc_NoEmptyStem : CLocExc {
    std::string GetText() const override { return "CLocExc_NoEmptyStem"; }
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

struct CLocExc_NoStemsInBeam : CLocExc {
    std::string GetText() const override { return "CLocExc_NoStemsInBeam"; }
};

// A stave's stem table could not be made.
struct CLocExc_NoMemory : CLocExc {
    std::string GetText() const override { return "CLocExc_NoMemory"; }
};

struct CLocExc_NoEmptyNote : CLocExc {
    std::string GetText() const override { return "CLocExc_NoEmptyNote"; }
};

struct CLocExc_NoTakenNote : CLocExc {
    std::string GetText() const override { return "CLocExc_NoTakenNote"; }
};

struct CLocExc_NoEmptyNoteTry : CLocExc {
    std::string GetText() const override { return "CLocExc_NoEmptyNoteTry"; }
};

struct CLocExc_NotRecognizedBeam : CLocExc {
    std::string GetText() const override { return "CLocExc_NotRecognizedBeam"; }
};

// A stem whose rectangle is empty was to be analysed; carries that rectangle (pixels).
struct CLocExc_BadRect : CLocExc {
    CLocExc_BadRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    std::string GetText() const override {
        return "CLocExc_BadRect(" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) +
               "," + std::to_string(bottom) + ")";
    }
    int left;
    int top;
    int right;
    int bottom;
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

struct CLocExc_BadNumStem : CLocExc_BadNum {
    using CLocExc_BadNum::CLocExc_BadNum;
    std::string GetText() const override { return "CLocExc_BadNumStem(" + std::to_string(value) + ")"; }
};

// A stave index outside 0 .. 63 of the page localizer, or a stave without the stem table an operation needs.
struct CLocExc_BadNumStave : CLocExc_BadNum {
    using CLocExc_BadNum::CLocExc_BadNum;
    std::string GetText() const override { return "CLocExc_BadNumStave(" + std::to_string(value) + ")"; }
};

struct CLocExc_BadNumNote : CLocExc_BadNum {
    using CLocExc_BadNum::CLocExc_BadNum;
    std::string GetText() const override { return "CLocExc_BadNumNote(" + std::to_string(value) + ")"; }
};

// A work buffer of the glyph dispatcher could not be allocated. Belongs to neither root: no candidate loop
// catches it, and the page stage loop fails the page.
struct CLocLostLocalizerAllocateError {};

}  // namespace corv
