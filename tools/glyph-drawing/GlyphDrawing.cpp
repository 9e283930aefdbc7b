// The page form of a drawn canvas, the scan damage and the stave record of the table-fitting tools.

#include "GlyphDrawing.h"

namespace corv::tools {

TPage ToPage(const std::vector<std::uint8_t>& ink, int w, int h) {
    TPage p;
    p.desc.width = w;
    p.desc.height = h;
    p.desc.stride = RleStride(w);
    p.desc.size = static_cast<std::uint32_t>(p.desc.stride * h);
    p.desc.inkIsClear = 1;
    p.bits.assign(p.desc.size, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[static_cast<std::size_t>(y) * w + x]) {
                std::uint8_t& byte = p.bits[static_cast<std::size_t>(h - 1 - y) * p.desc.stride + (x >> 3)];
                byte = static_cast<std::uint8_t>(byte & ~(0x80 >> (x & 7)));
            }
    return p;
}

double Uniform(std::mt19937& random, double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
}
int Pick(std::mt19937& random, int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(random);
}

TDegrade RandomDegrade(std::mt19937& random, bool heldOut) {
    TDegrade d;
    if (heldOut) {
        // Stronger than anything trained on: heavy blur with a far threshold, or dense noise.
        d.blur = true;
        d.threshold = Pick(random, 0, 1) ? 0.3 : 0.68;
        d.noise = Uniform(random, 0.01, 0.025);
        return d;
    }
    const int kind = Pick(random, 0, 3);
    if (kind == 0)
        return d;  // clean
    // A low threshold fattens every stroke by the pixels it touches, as many page rasterisers do.
    d.threshold = Pick(random, 0, 2) == 0 ? Uniform(random, 0.1, 0.25) : Uniform(random, 0.38, 0.62);
    d.blur = Pick(random, 0, 1) == 1;
    d.noise = Pick(random, 0, 1) ? Uniform(random, 0.0, 0.008) : 0;
    d.grow = kind == 3 ? (Pick(random, 0, 1) ? 1 : -1) : 0;
    return d;
}

TStaveEntry StaveEntryAt(int s, int left, int right, int top) {
    TStaveEntry entry;
    entry.spacing = s;
    entry.leftX = left;
    entry.rightX = right;
    entry.sampleCount = 5;
    for (int k = 0; k < 5; ++k) {
        TStaveSample& sample = entry.samples[static_cast<std::size_t>(k)];
        sample.x = left + (right - left) * k / 4;
        sample.lineCount = 5;
        for (int j = 0; j < 5; ++j)
            sample.y[static_cast<std::size_t>(j)] = top + j * s;
    }
    return entry;
}

}  // namespace corv::tools
