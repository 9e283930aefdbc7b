/*
 * Each overridden call becomes one string appended to a single list, so a test can compare what
 * was handed over, and in what order, with a list of expected strings. A string opens with a word
 * for the kind of call, which a test may cut off at the first space, and its values follow. The
 * symbol calls drop their first argument, so a symbol's stave shows only in the last stave line
 * before it.
 */
#pragma once
// A hand-over that writes one text line per call, for the tests of the managers and the sign stage.

#include "recognition/localizers/ISymbolHandOver.h"

#include <string>
#include <vector>

namespace corv::test {

class CRecordingHandOver : public ISymbolHandOver {
public:
    // Cursor 0 and stave 1 give "stave 0 1"; the answer is true for any stave, so callers never
    // meet a refusal here.
    bool SelectStave(int cursor, int stave) override {
        Line("stave " + std::to_string(cursor) + " " + std::to_string(stave));
        return true;
    }
    void AddClef(int, const TRect32& r, int code) override { Line("clef " + Rect(r) + " " + std::to_string(code)); }
    void AddKeySignature(int, const TRect32& r, int kind, int count) override {
        Line("key " + Rect(r) + " " + std::to_string(kind) + " " + std::to_string(count));
    }
    void AddTimeSignature(int, const TRect32& r, int first, int second) override {
        Line("time " + Rect(r) + " " + std::to_string(first) + "/" + std::to_string(second));
    }
    void AddJump(int, const TRect32& r, int type) override { Line("jump " + Rect(r) + " " + std::to_string(type)); }
    void SetMultiMeasureRest(int, const TRect32& r, int count) override {
        Line("multirest " + Rect(r) + " " + std::to_string(count));
    }
    void AddGraceNote(int, const TRect32& r, int value) override {
        Line("grace " + Rect(r) + " " + std::to_string(value));
    }
    void SetMeasureRepeat(int, const TRect32& r, int value) override {
        Line("repeat " + Rect(r) + " " + std::to_string(value));
    }
    // Only the number of steps is written: {1} and {7} both end the line in 1.
    void AddLongPedal(int, const TRect32& r, const std::vector<int>& steps) override {
        Line("pedal " + Rect(r) + " " + std::to_string(steps.size()));
    }

    bool AddRestEvent(int, int x, int kind, int dots, const TRect32& r) override {
        Line("rest " + std::to_string(x) + " " + Rect(r) + " " + std::to_string(kind) + " " + std::to_string(dots));
        return true;
    }

    void AddPedal(int, const TRect32& r, int kind) override {
        Line("pedalmark " + Rect(r) + " " + std::to_string(kind));
    }
    void AddDynamic(int, const TRect32& r, int kind) override {
        Line("dynamic " + Rect(r) + " " + std::to_string(kind));
    }
    // Only the left edge is kept, so a change in the other edges goes unnoticed.
    void AddTuplet(int, const TRect32& r, int number) override {
        Line("tuplet " + std::to_string(r.left) + " " + std::to_string(number));
    }
    // A flag's word appears only when set: a start without an end and numbers 1 gives "ending
    // 1,2,3,4 start 1".
    void AddEnding(int, const TRect32& r, bool hasStart, bool hasEnd, int numbers) override {
        Line("ending " + Rect(r) + " " + (hasStart ? "start " : "") + (hasEnd ? "end " : "") + std::to_string(numbers));
    }

    // Nothing here empties the list, so a reused recorder still holds its earlier lines.
    std::vector<std::string> lines;

private:
    static std::string Rect(const TRect32& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    void Line(std::string text) { lines.push_back(std::move(text)); }
};

}  // namespace corv::test
