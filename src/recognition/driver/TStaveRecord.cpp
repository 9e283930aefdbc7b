// A stave line's y on its polyline.

#include "recognition/driver/TStaveRecord.h"

namespace corv {

int PolylineYAt(int x, const TStaveLine& line) {
    const int first = line.First();
    const int end = line.End();
    if (x <= line.w[first])
        return line.w[first + 1];
    if (x > line.w[end - 2])
        return line.w[end - 1];
    // Stops at the first point, from the second on, whose x is not left of the wanted x, and at
    // the latest at the last point, whose x is at end - 2.
    int right = first + 2;
    while (right < end - 2 && line.w[right] < x)
        right += 2;
    if (right == 22)
        return line.w[right - 1];
    const int x0 = line.w[right - 2];
    const int y0 = line.w[right - 1];
    const int x1 = line.w[right];
    const int y1 = line.w[right + 1];
    // Multiplying before dividing keeps the fraction: from (100, 50) to (200, 53), x 150 gives 50
    // + 150 / 100 = 51.
    return x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

}  // namespace corv
