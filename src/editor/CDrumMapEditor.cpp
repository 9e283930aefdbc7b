/*
 * Keeps a working copy of one map from the caller's block and mirrors it in rectangles that can be
 * drawn and hit. Init and SwitchTo load the copy through Build, which lays out the fields; Press,
 * Move and Release turn a drag into a call of Link. Edits stay in the copy until Store or SwitchTo
 * writes it back to the block. The dragged and target pointers refer to elements of the field
 * vectors, so Build clears them before it refills those vectors.
 */
#include "editor/CDrumMapEditor.h"

#include <algorithm>

namespace corv {

namespace {

// Columns of the drawing area: the low drums on the right, the high ones on the left, positions between.
constexpr int kLowDrumsLeft = 358;
constexpr int kHighDrumsLeft = 2;
constexpr int kPositionsLeft = 180;
constexpr int kColumnWidth = 100;
constexpr int kLastLowDrum = 59;
constexpr int kBottomMargin = 10;

// Row 0 lies at the bottom and rows count upward: row 0 starts at 400 - 10 - 15 = 375, row 24 at
// 15.
int RowTop(int row) {
    return CDrumMapEditor::kHeight - kBottomMargin - CDrumMapEditor::kRowPitch * (row + 1);
}

CDrumField MakeField(int left, int row, int kind, int index, int key) {
    CDrumField field;
    field.left = left;
    field.top = RowTop(row);
    field.right = left + kColumnWidth;
    field.bottom = field.top + CDrumMapEditor::kRowHeight;
    field.kind = kind;
    field.index = index;
    field.key = key;
    return field;
}

// The drawn line count of a map: the two-line map shows three lines, the middle one unseen on the staff.
int ShownLines(int lines) {
    return lines == 2 ? 3 : lines;
}

}  // namespace

TDrumMap GetDefaultDrumKeyMap(int lineCount) {
    TDrumKeyMaps block{};
    InitDrumKeyMaps(block);
    const int map = DrumMapIndex(std::clamp(lineCount, 1, kDrumMapCount));
    TDrumMap result{};
    std::copy_n(block.begin() + map * kDrumMapSlots, kDrumMapSlots, result.begin());
    return result;
}

void CDrumMapEditor::Init(TDrumKeyMaps* block, int lineCount) {
    m_block = block;
    m_lines = std::clamp(lineCount, 1, kDrumMapCount);
    Build();
}

void CDrumMapEditor::Build() {
    m_dragged = nullptr;
    m_target = nullptr;
    // Without a block the map keeps what it held before, all zeros at first.
    if (m_block != nullptr)
        std::copy_n(m_block->begin() + DrumMapIndex(m_lines) * kDrumMapSlots, kDrumMapSlots, m_map.begin());
    m_drums.clear();
    for (int key = kFirstDrum; key <= kLastDrum; ++key) {
        const bool low = key <= kLastLowDrum;
        // Each drum column starts again at the bottom: key 35 is row 0 and key 59 row 24 on the
        // right, key 60 is row 0 on the left.
        const int row = low ? key - kFirstDrum : key - kLastLowDrum - 1;
        CDrumField field =
            MakeField(low ? kLowDrumsLeft : kHighDrumsLeft, row, CDrumField::kDrum, key - kFirstDrum, key);
        // The link point sits on the edge facing the positions: x 358 for a low drum, 102 for a
        // high one. A position gets one on both edges, 180 and 280.
        field.x1 = low ? field.left : field.right;
        field.y1 = (field.top + field.bottom) / 2;
        m_drums.push_back(field);
    }
    m_positions.clear();
    for (int position = 0; position < kDrumMapSlots; ++position) {
        CDrumField field = MakeField(kPositionsLeft, position, CDrumField::kPosition, position,
                                     m_map[static_cast<std::size_t>(position)]);
        field.y1 = field.y2 = (field.top + field.bottom) / 2;
        field.x1 = field.left;
        field.x2 = field.right;
        m_positions.push_back(field);
    }
}

void CDrumMapEditor::Store() {
    if (m_block != nullptr)
        std::copy(m_map.begin(), m_map.end(), m_block->begin() + DrumMapIndex(m_lines) * kDrumMapSlots);
}

void CDrumMapEditor::SwitchTo(int lineCount) {
    // Store picks its destination by m_lines, so it must run before the count changes.
    Store();
    m_lines = std::clamp(lineCount, 1, kDrumMapCount);
    Build();
}

void CDrumMapEditor::RestoreDefault() {
    m_map = GetDefaultDrumKeyMap(m_lines);
    for (CDrumField& field : m_positions)
        field.key = m_map[static_cast<std::size_t>(field.index)];
    m_dragged = nullptr;
    m_target = nullptr;
}

const CDrumField* CDrumMapEditor::DrumFieldOf(int key) const {
    if (key < kFirstDrum || key > kLastDrum)
        return nullptr;
    // Build adds one field per key in ascending order, so key 35 is element 0 and 81 is element
    // 46. Init must have run before.
    return &m_drums[static_cast<std::size_t>(key - kFirstDrum)];
}

int CDrumMapEditor::StaffLines() const {
    return ShownLines(m_lines);
}

int CDrumMapEditor::BottomLineRow() const {
    // One line gives row 12, two or three give 10, four give 9 and five give 8.
    return 13 - ShownLines(m_lines);
}

// The result points into the field vectors and holds until the next Build. Rows are 13 high at a
// pitch of 15, so a point in the gap hits nothing.
const CDrumField* CDrumMapEditor::HitTest(int x, int y) const {
    for (auto it = m_drums.rbegin(); it != m_drums.rend(); ++it)
        if (it->Contains(x, y))
            return &*it;
    for (auto it = m_positions.rbegin(); it != m_positions.rend(); ++it)
        if (it->Contains(x, y))
            return &*it;
    return nullptr;
}

void CDrumMapEditor::Link(int position, int key) {
    if (position < 0 || position >= kDrumMapSlots || key < 0 || key > 127)
        return;
    // Zero means no drum and may fill many slots, so only a real key is taken from its old slot.
    // This comes before the write, which it would otherwise undo. With key 38 in slot 12, linking
    // it to slot 14 empties 12 and replaces what 14 held.
    if (key != 0)
        for (auto& slot : m_map)
            if (slot == key)
                slot = 0;
    m_map[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(key);
    for (CDrumField& field : m_positions)
        field.key = m_map[static_cast<std::size_t>(field.index)];
}

bool CDrumMapEditor::Press(int x, int y) {
    m_dragged = HitTest(x, y);
    m_target = nullptr;
    return m_dragged != nullptr;
}

bool CDrumMapEditor::Move(int x, int y) {
    if (m_dragged == nullptr)
        return false;
    const CDrumField* under = HitTest(x, y);
    // A field of the dragged kind is no target, so moving onto one also drops the earlier target.
    const CDrumField* target = under != nullptr && under->kind != m_dragged->kind ? under : nullptr;
    const bool changed = target != m_target;
    m_target = target;
    return changed;
}

bool CDrumMapEditor::Release() {
    if (m_dragged == nullptr)
        return false;
    if (m_target != nullptr) {
        // A drag may start at either end, so the kinds decide which field gives the key and which
        // the slot.
        const CDrumField& drum = m_dragged->kind == CDrumField::kDrum ? *m_dragged : *m_target;
        const CDrumField& position = m_dragged->kind == CDrumField::kPosition ? *m_dragged : *m_target;
        const int key = drum.key;
        const int index = position.index;
        m_dragged = m_target = nullptr;
        Link(index, key);
        return true;
    }
    m_dragged = nullptr;
    return true;
}

bool CDrumMapEditor::CancelDrag() {
    const bool was = m_dragged != nullptr;
    m_dragged = m_target = nullptr;
    return was;
}

bool CDrumMapEditor::RightPress(int x, int y) {
    // During a drag the right button only cancels; the link under the point stays.
    if (m_dragged != nullptr)
        return CancelDrag();
    const CDrumField* under = HitTest(x, y);
    if (under == nullptr || under->kind != CDrumField::kPosition || under->key == 0)
        return false;
    const int index = under->index;
    m_map[static_cast<std::size_t>(index)] = 0;
    m_positions[static_cast<std::size_t>(index)].key = 0;
    return true;
}

}  // namespace corv
