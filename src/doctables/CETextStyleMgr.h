#pragma once
// The text styles of a score: an array of tagETextStyle records by value. Every text of the score refers to
// its style by index; indices 0 to 4 are the fixed styles (default, lyric, title, composer, part names) and
// always exist in a score, later ones are the document's own and those recognition adds. The score owns one
// and saves it in its header; the text style library (CETextStyleLib) is one too.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "doctables/tagETextStyle.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;

class CETextStyleMgr {
public:
    static constexpr int kFixedStyleCount = 5;

    // Five records holding the fixed styles.
    CETextStyleMgr();
    virtual ~CETextStyleMgr() = default;
    CETextStyleMgr(const CETextStyleMgr&) = default;
    CETextStyleMgr& operator=(const CETextStyleMgr&) = default;

    // Writes the five fixed styles into records 0 to 4 (growing the array when it is shorter): name, height,
    // character set 1, face "Times New Roman", and for styles 1 to 4 colour, for 2 to 4 bold italic. Other
    // fields of those records stay as they are.
    void SetDefaultStyles();

    int GetSize() const { return static_cast<int>(m_styles.size()); }
    // index must lie in 0..GetSize()-1.
    const tagETextStyle& GetAt(int index) const;
    tagETextStyle& GetAt(int index);
    const std::vector<tagETextStyle>& Styles() const { return m_styles; }

    // Appends a copy; answers its index.
    int Add(const tagETextStyle& style);
    // Stores at index, growing the array with zero-filled records when needed (index >= 0).
    void SetAtGrow(int index, const tagETextStyle& style);
    // Stores at an existing index.
    void SetAt(int index, const tagETextStyle& style);
    void RemoveAt(int index);
    void RemoveAll() { m_styles.clear(); }
    // Sets the number of records; new ones are zero-filled.
    void SetSize(int count);

    // Index of the first style with exactly this name (UTF-8, compared as stored bytes), or -1.
    int FindByName(std::string_view utf8Name) const;
    // Index of the first style equal to `style` in colour, flags, height, width, italic, underline, name and
    // face name (weight, strike-out and the other font bytes don't count), or -1.
    int FindEqual(const tagETextStyle& style) const;
    // Index of the first style from index 5 on with height -height and the given italic state, or -1.
    int FindRecognitionStyle(int height, bool italic) const;
    // Appends a copy of style 0 named "Recognition <height>" with height -height and the italic state;
    // answers its index (-1 for an empty array, which a score never has).
    int AddRecognitionStyle(int height, bool italic);
    // The index here of a style equal to other's style at `index`, appending a copy when there is none.
    int FindOrAddStyle(const CETextStyleMgr& other, int index);
    // For every style of `other`, in order, finds or appends it here and maps its index to the index here.
    void MergeStyles(const CETextStyleMgr& other, std::map<int, int>& indexMap);

    // The body inside the score header: 32-bit count, then every record field by field.
    void Write(CDizWriteStream& out) const;
    // Reads that body, replacing the whole array. False (array unchanged, stream marked damaged) when the
    // body is cut short or its count can't be true for the bytes left.
    bool Read(CDizReadStream& in);
    void WriteStyle(CDizWriteStream& out, int index) const;
    void ReadStyle(CDizReadStream& in, int index);

    bool operator==(const CETextStyleMgr& other) const { return m_styles == other.m_styles; }

protected:
    std::vector<tagETextStyle> m_styles;
};

}  // namespace corv
