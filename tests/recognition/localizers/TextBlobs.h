#pragma once
// Printed texts of a drawn test page, as a stand-in text recogniser reads them: each blob is a box and the text
// it holds.

#include "TestPages.h"
#include "ocr/TTextResult.h"
#include "recognition/driver/TRleRect.h"

#include <string>
#include <vector>

namespace corv::test {

struct TBlob {
    TRect32 rect;
    std::string text;
};

// The blobs whose centre lies in `box`, in the order given, each accepted with its own box.
inline std::vector<TTextResult> ReadBlobsIn(const std::vector<TBlob>& blobs, const TRect32& box) {
    std::vector<TTextResult> results;
    for (const TBlob& b : blobs) {
        const int cx = (b.rect.left + b.rect.right) / 2;
        const int cy = (b.rect.top + b.rect.bottom) / 2;
        if (cx >= box.left && cx < box.right && cy >= box.top && cy < box.bottom) {
            TTextResult r;
            r.left = b.rect.left;
            r.top = b.rect.top;
            r.right = b.rect.right;
            r.bottom = b.rect.bottom;
            r.text = b.text;
            r.state = kTextAccepted;
            results.push_back(r);
        }
    }
    return results;
}

// A drawn page with its blobs: each blob is inked as a filled block and kept with the text it reads as.
struct CBlobPage {
    CBlobPage(int width, int height) : bitmap(width, height) {}
    void Fill(const TRect32& r) { bitmap.Fill(r.left, r.top, r.right, r.bottom); }
    void Blob(const TRect32& r, const std::string& text) {
        Fill(r);
        blobs.push_back({r, text});
    }

    CTestBitmap bitmap;
    std::vector<TBlob> blobs;
};

}  // namespace corv::test
