#pragma once
// The stem table of one stave: the stave's parameters, which every stem, head and beam test of the stave reads,
// and the stems found on it (kept in descending order of their left edge). The page localizer owns one per stave
// that needs one, makes it on first use and deletes it when the page ends.

#include "recognition/driver/CStaveParams.h"

namespace corv {

class CStemTable {
public:
    static constexpr int kCapacity = 256;  // stem records of a table

    CStaveParams& Params() { return m_params; }
    const CStaveParams& Params() const { return m_params; }
    int Count() const { return m_count; }

private:
    CStaveParams m_params;
    int m_count = 0;  // stems in use; the stem finder fills them
};

}  // namespace corv
