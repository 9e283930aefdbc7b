/*
 * Moves a cursor over a bilevel image, keeping a row pointer and a one-bit mask in step with the
 * position so that a move to a neighbour needs no division.
 */
#include "ocr/CImageIterator.h"

namespace corv {

unsigned CBilevelImageIterator::SetX(int x) {
    m_x = x;
    m_mask = 0x80u >> (x % 8);
    return m_mask;
}

void CBilevelImageIterator::SetY(int y) {
    m_y = y;
    m_row = m_image->GetRow(y);
}

void CBilevelImageIterator::MoveTo(int x, int y) {
    SetY(y);
    SetX(x);
}

void CBilevelImageIterator::NextX() {
    ++m_x;
    // The leftmost pixel is a byte's top bit, so after 0x01 the mask wraps to 0x80 while m_x / 8
    // moves on to the next byte.
    m_mask = m_mask == 0x01 ? 0x80 : m_mask >> 1;
}

void CBilevelImageIterator::PreviousX() {
    --m_x;
    m_mask = m_mask == 0x80 ? 0x01 : m_mask << 1;
}

void CBilevelImageIterator::NextY() {
    ++m_y;
    m_row += m_image->GetRowStep();
}

void CBilevelImageIterator::PreviousY() {
    --m_y;
    m_row -= m_image->GetRowStep();
}

void CBilevelImageIterator::PutValue(int v) {
    std::uint8_t& byte = m_row[m_x / 8];
    byte = v < 127 ? static_cast<std::uint8_t>(byte | m_mask) : static_cast<std::uint8_t>(byte & ~m_mask);
}

void CBilevelImageIterator::GetRGB(float& red, float& green, float& blue) const {
    const float value = static_cast<float>(GetValue());
    red = value;
    green = value;
    blue = value;
}

}  // namespace corv
