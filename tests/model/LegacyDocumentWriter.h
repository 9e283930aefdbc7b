/*
 * Lays nested plain structs out as one byte vector in a single forward pass, from the document
 * down through parts, pages, lines and staff blocks to records. Counts, where the layout has them,
 * go ahead of their items, and nothing is patched afterwards. CLegacyBytes carries the document's
 * version to the nested writers, while the body helpers take a version of their own, so a test
 * must give both the same one. Offsets into a text area come from CLegacyTextArea and are final
 * only once its last entry is added. The structs are not checked against each other, so a test can
 * also describe counts that disagree.
 */
#pragma once
// Writes documents in the page-oriented layout of files before version 512, for the legacy reader's tests and
// fuzz seeds. A test describes pages, lines, staff blocks and records; the writer lays them out field by field
// with the version gates of that layout. Record bodies are given as bytes by the helpers below.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"

namespace corv::test {

using TBytes = std::vector<std::uint8_t>;

// The kind must have exactly four characters: WriteRecord writes the whole string but looks at
// index 3 to decide whether the box follows. Flags reach the file only from version 285, and
// before that x has a single byte.
struct TLegacyRecord {
    std::string kind;  // four letters
    std::int32_t x = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    int flags = 0;
    int count = 1;
    TBytes body;
};

struct TLegacyStaffBlock {
    std::array<int, 4> lineValues{0, 0, 2000, 0};  // the third minus the first is where "send" stands
    std::vector<TLegacyRecord> records;
    TBytes textArea;
    // Written as it stands and not derived from the records, so a test sets it to suit the records
    // it adds.
    int total = 0;  // the record total: no trailing records when it is below the counts written
};

struct TLegacyLineEntry {
    int staff = 0;
    int size = 0;  // index into the staff-size table
    int gap = 0;
};

// Only the number of entries is written, so a different number of blocks would shift what follows
// the line.
struct TLegacyLine {
    std::vector<TLegacyLineEntry> entries;
    std::vector<TLegacyStaffBlock> blocks;  // one per entry
};

struct TLegacyPage {
    int resolution = 300;
    int width = 2550, height = 3300;
    int orientation = 0;
    std::string imagePath;
    std::vector<TLegacyLine> lines;
};

struct TLegacyStaff {
    std::array<std::uint8_t, 4> programs{};
    // Stored as 16 bits from version 276 on, where -1 becomes 0xFFFF; earlier files have no place
    // for it.
    int templateIndex = -1;
    std::string name;
    std::string abbreviation;
    int setting = 0;
};

struct TLegacyPart {
    std::vector<TLegacyStaff> staves;
    std::string name;
    std::vector<TLegacyPage> pages;
};

struct TLegacyDocument {
    // Selects the layout in WriteLegacyDocument and the functions it calls. Bodies and text areas
    // are ready-made bytes and do not change with it.
    int version = 290;
    std::vector<std::string> styleNames;                   // one 132-byte style each (from version 267)
    std::vector<std::pair<int, int>> staffSizes{{0, 80}};  // b = 80 quarter pixels: a 20-pixel space
    std::string title;
    std::string composer;
    std::vector<TLegacyPart> parts;
};

// The output stream paired with the document's version, so that nested writers can test their
// gates without another parameter. Numbers go out big-endian except through LittleEndian32.
class CLegacyBytes {
public:
    explicit CLegacyBytes(int version) : m_version(version) {}
    void U8(int v) { m_out.WriteBE(static_cast<std::uint32_t>(v), 1); }
    void U16(int v) { m_out.WriteBE(static_cast<std::uint32_t>(v), 2); }
    void U32(std::uint32_t v) { m_out.WriteBE(v, 4); }
    // Zeros stand in for fields a test cannot set. They still have to be there, because the layout
    // is positional and each later field is found by what precedes it.
    void Skip(int n) {
        for (int i = 0; i < n; ++i)
            U8(0);
    }
    // A DIZ string as files before version 583 store it: 16-bit length and bytes.
    void Text(const std::string& text) {
        m_out.WriteBlob(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // No length goes in front, so the reader must know the size from the layout or from a field
    // written earlier.
    void Raw(const TBytes& bytes) {
        for (std::uint8_t b : bytes)
            U8(b);
    }
    // Only the style table uses this order. 400 is 0x190 and comes out as 90 01 00 00. Shifting
    // the unsigned value keeps a negative number's bytes as they are.
    void LittleEndian32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            U8((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    int Version() const { return m_version; }
    TBytes Bytes() const { return {m_out.Bytes().begin(), m_out.Bytes().end()}; }

private:
    int m_version;
    CDizWriteStream m_out;
};

// Six zero bytes up to and including version 275, nothing later. It occurs once for the document
// and once in each part.
inline void WriteOldBlock(CLegacyBytes& out) {
    if (out.Version() > 275)
        return;
    out.Skip(4);
    out.U16(0);
}

inline void WriteRecord(CLegacyBytes& out, const TLegacyRecord& record) {
    for (char c : record.kind)
        out.U8(static_cast<unsigned char>(c));
    // The record header grows from two bytes after the kind to four at version 285, when flags
    // appear and x widens to 16 bits.
    if (out.Version() < 285) {
        out.U8(record.count);
        out.U8(record.x);
    } else {
        out.U8(record.count);
        out.U8(record.flags);
        out.U16(record.x & 0xFFFF);
    }
    // Kinds that end in one of these two characters have no bounding box, and their body follows
    // the header directly.
    const char last = record.kind[3];
    if (last != '~' && last != '^') {
        // The mask stores a negative coordinate as 16-bit two's complement: -1 becomes 0xFFFF.
        for (int v : {record.left, record.top, record.right, record.bottom})
            out.U16(v & 0xFFFF);
    }
    out.Raw(record.body);
}

// The fixed part before the first record takes 22 bytes up to version 265, 24 from 266 when the
// text size joins it, and 26 from 279. Version 290, for example, gives 2 + 8 + 2 + 10 + 2 + 2.
inline void WriteStaffBlock(CLegacyBytes& out, const TLegacyStaffBlock& block) {
    out.Skip(2);
    for (int v : block.lineValues)
        out.U16(v);
    if (out.Version() > 278)
        out.Skip(2);
    out.Skip(4 + 6);
    out.U16(block.total);
    // The size stands before the records but the bytes come after them, so the area must be
    // complete before the block is written. Before version 266 neither is written, and a text area
    // given by the test is left out.
    if (out.Version() >= 266)
        out.U16(static_cast<int>(block.textArea.size()));
    for (const TLegacyRecord& record : block.records)
        WriteRecord(out, record);
    if (out.Version() >= 266)
        out.Raw(block.textArea);
}

inline TBytes WriteLegacyDocument(const TLegacyDocument& doc) {
    CLegacyBytes out(doc.version);
    const int v = doc.version;
    out.U32(kDizMagic);
    out.U16(v);
    if (v > 266) {
        out.U16(static_cast<int>(doc.styleNames.size()));
        // Heights run 10, 11, 12 and so on, which keeps the styles distinguishable after they are
        // read.
        int height = 10;
        for (const std::string& name : doc.styleNames) {
            // The name is padded with zeros to 64 bytes. The copy is bounded only by the name,
            // which must therefore not be longer than the field. One style adds up to 64 + 5 * 4 +
            // 8 + 32 + 2 * 4 = 132 bytes.
            TBytes field(64, 0);
            std::copy(name.begin(), name.end(), field.begin());
            out.Raw(field);
            out.LittleEndian32(height++);  // height; the reader makes it negative
            out.LittleEndian32(7);         // width; the reader clears it
            out.LittleEndian32(0);
            out.LittleEndian32(0);
            out.LittleEndian32(400);
            out.Skip(8);
            TBytes face(32, 'F');  // unterminated: the reader ends it in the last byte
            out.Raw(face);
            out.LittleEndian32(0x00112233);
            out.LittleEndian32(0);
        }
    }
    // The size of a line entry is an index into this table, so its order matters.
    out.U16(static_cast<int>(doc.staffSizes.size()));
    for (const auto& [a, b] : doc.staffSizes) {
        out.U16(a);
        out.U16(b);
    }
    out.U16(0);  // instrument templates: none
    out.U16(0);
    if (v > 291)
        out.Text("");  // drum track
    out.Skip(22);
    WriteOldBlock(out);
    // The part count stands well ahead of the parts: title, composer and the version-dependent
    // zeros come between.
    out.U16(static_cast<int>(doc.parts.size()));
    out.Text(doc.title);
    out.Text(doc.composer);
    // The gates from here to the parts add up independently. Version 264 has 2 bytes here, version
    // 290 has 2 + 2 + 2 + 2 + 518 + 33 = 559.
    if (v > 285)
        out.Skip(2);
    out.Skip(2);
    if (v > 264)
        out.Skip(2);
    if (v > 270)
        out.U16(0);
    if (v > 275)
        out.Skip(518);
    if (v > 286)
        out.Skip(33);
    for (const TLegacyPart& part : doc.parts) {
        out.Skip(26);
        WriteOldBlock(out);
        out.Skip(4);
        out.U16(static_cast<int>(part.staves.size()));
        // Staves are written in two passes, first the fixed-size data of each staff, then the
        // names of each. The fixed data takes 15 bytes before version 273 and 11 from then on.
        for (const TLegacyStaff& staff : part.staves) {
            out.Skip(3);
            for (std::uint8_t program : staff.programs)
                out.U8(program);
            if (v < 273)
                out.Skip(4);
            out.U16(0);
            out.U16(staff.setting);
        }
        for (const TLegacyStaff& staff : part.staves) {
            if (v >= 276)
                out.U16(staff.templateIndex & 0xFFFF);
            out.Text(staff.name);
            out.Text(staff.abbreviation);
        }
        // Forty entries of zeros: 1280 bytes for versions 276 to 287, 1440 from 288.
        if (v > 275)
            out.Skip((v >= 288 ? 36 : 32) * 40);
        // Version 282 has three bytes here and later versions four, hence two separate gates.
        if (v > 281)
            out.Skip(3);
        if (v > 282)
            out.Skip(1);
        out.Text(part.name);
        out.Text("");
        out.U16(static_cast<int>(part.pages.size()));
        for (const TLegacyPage& page : part.pages) {
            out.Skip(2);
            // Eleven 16-bit values. The zeros and the four 60s are the same for each page; a test
            // sets only orientation, resolution, width and height.
            for (int value : {0, page.orientation, 0, page.resolution, 0, page.width, page.height, 60, 60, 60, 60})
                out.U16(value);
            out.Text(page.imagePath);
            out.U16(1);
            out.U16(static_cast<int>(page.lines.size()));
            for (const TLegacyLine& line : page.lines) {
                out.Skip(6);
                out.U16(static_cast<int>(line.entries.size()));
                // An entry takes 15 bytes before version 273 and 11 from then on. The line's
                // entries all precede its first staff block.
                for (const TLegacyLineEntry& entry : line.entries) {
                    out.U8(entry.staff);
                    out.Skip(1);
                    out.U8(entry.size);
                    out.Skip(4);
                    if (v < 273)
                        out.Skip(4);
                    out.U16(entry.gap);
                    out.U16(0);
                }
                out.Skip(10);
                for (const TLegacyStaffBlock& block : line.blocks)
                    WriteStaffBlock(out, block);
            }
        }
    }
    return out.Bytes();
}

// Record bodies, in the layout of the document's version.
inline TBytes BarlineBody(int type = 0, int endingInfo = 0, int endingCount = 0) {
    // Eight bytes whatever the version: the type is at offset 4, the ending fields at 6 and 7.
    return {0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(type),
            0,
            static_cast<std::uint8_t>(endingInfo),
            static_cast<std::uint8_t>(endingCount)};
}
inline TBytes ClefBody(int clefByte) {
    return {static_cast<std::uint8_t>(clefByte), 0};
}
inline TBytes TimeSignatureBody(int numerator, int denominator) {
    return {0, 0, static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denominator)};
}
inline TBytes KeySignatureBody(int kind, int count) {
    return {0, 0, 0, 0, static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(count), 0};
}
// The two bytes added at version 266 are where LyricEventBody puts its text area offset; here they
// stay zero.
inline TBytes VerticalEventBody(int version) {
    TBytes body(6, 0);
    if (version >= 266)
        body.insert(body.end(), {0, 0});
    return body;
}
// Stem flags 0 make a rest; bytes are A..F.
inline TBytes StemBody(int version, int code, int dots, int stemFlags, int voice,
                       std::array<std::uint8_t, 6> articulation = {}) {
    // The body is 9 bytes before version 273, 12 up to 288, 15 up to 292, 16 up to 295 and 20 from
    // 296.
    TBytes body{static_cast<std::uint8_t>(code),
                static_cast<std::uint8_t>(dots),
                static_cast<std::uint8_t>(stemFlags),
                static_cast<std::uint8_t>(voice),
                0,
                articulation[0]};
    // Older files have room for the first articulation byte only, so the other five are left out
    // before version 273.
    if (version < 273) {
        body.insert(body.end(), 3, 0);
    } else {
        body.insert(body.end(), articulation.begin() + 1, articulation.end());
        if (version >= 289)
            body.insert(body.end(), 3, 0);
        body.push_back(0);
    }
    if (version >= 293)
        body.push_back(0);
    if (version >= 296)
        body.insert(body.end(), 4, 0);
    return body;
}
// Six bytes up to version 273, eight from 274 to 289, nine from 290. The two gates are independent
// of each other.
inline TBytes NoteBody(int version, int step, int accidental = 0) {
    TBytes body{0, static_cast<std::uint8_t>(step), 0, 0, static_cast<std::uint8_t>(accidental)};
    body.insert(body.end(), version < 290 ? 1 : 2, 0);
    if (version > 273)
        body.insert(body.end(), 2, 0);
    return body;
}

// Bodies of the other symbol kinds. Multi-byte fields are big-endian; `voice` is written where the version
// stores one.
class CBodyBytes {
public:
    // The version is only kept for the helpers' gates and does not affect how bytes are added.
    // Helpers whose layout never changes therefore pass 0.
    explicit CBodyBytes(int version) : version(version) {}
    CBodyBytes& U8(int v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Each byte is masked by itself, so a negative number gives its low 16 bits: -1 becomes FF FF.
    CBodyBytes& U16(int v) { return U8((v >> 8) & 0xFF).U8(v & 0xFF); }
    CBodyBytes& Skip(int n) {
        bytes.insert(bytes.end(), static_cast<std::size_t>(n), 0);
        return *this;
    }
    CBodyBytes& Text(const std::string& text) {
        U16(static_cast<int>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    int version;
    TBytes bytes;
};

// "acct", "all8", "cres", "ritt".
inline TBytes WordSpanBody(int version, const std::string& kind, int link, int type, int voice = -1) {
    CBodyBytes b(version);
    b.U16(link).U16(0);
    // The type widens to 16 bits at version 278, which moves whatever follows it by one byte.
    version < 278 ? b.U8(type) : b.U16(type);
    if ((kind == "cres" || kind == "acct") && version > 289)
        b.Skip(2);
    if (kind == "ritt" && version > 296)
        b.Skip(2);
    // "acct" and "ritt" carry no voice, so the argument has no effect for them. At version 291
    // "cres" takes 10 bytes and "acct" 8.
    if ((kind == "cres" || kind == "all8") && version >= 291)
        b.U16(voice & 0xFFFF);
    return b.bytes;
}
// "slur", "tieb", "tie-": four points (x, y) in pixels.
inline TBytes CurveBody(int version, const std::string& kind, int link, std::array<std::array<int, 2>, 4> points,
                        int voice = -1) {
    CBodyBytes b(version);
    b.U16(link).Skip(1);
    for (const auto& point : points)
        b.U16(point[0] & 0xFFFF).U16(point[1] & 0xFFFF);
    b.Skip(4);
    const bool slur = kind == "slur";
    // Slurs gain the voice at version 291, ties only at 294. From 295 a slur has 26 bytes and a
    // tie 25.
    if ((slur && version >= 291) || (!slur && version >= 294))
        b.U16(voice & 0xFFFF);
    if (slur && version >= 295)
        b.Skip(1);
    return b.bytes;
}
// Three bytes before version 290, four at 290 and six from 291, so the voice starts at offset 4.
inline TBytes HairpinBody(int version, int link, int type, int voice = -1) {
    CBodyBytes b(version);
    b.U16(link).U8(type);
    if (version >= 290)
        b.Skip(1);
    if (version >= 291)
        b.U16(voice & 0xFFFF);
    return b.bytes;
}
// The voice came one version before the padding: at 291 it starts at offset 3, from 292 at offset
// 4.
inline TBytes TrillBody(int version, int link, int type, int voice = -1) {
    CBodyBytes b(version);
    b.U16(link).U8(type);
    if (version >= 292)
        b.Skip(1);
    if (version >= 291)
        b.U16(voice & 0xFFFF);
    return b.bytes;
}
inline TBytes TupletBody(int version, int link, int count, int inTheTimeOf) {
    CBodyBytes b(version);
    b.U16(link).Skip(2);
    // Moves the two counts from offset 4 to offset 8 from version 280 on.
    if (version >= 280)
        b.Skip(4);
    b.U8(count).U8(inTheTimeOf).Skip(4);
    return b.bytes;
}
inline TBytes TupletEndBody(int link) {
    return CBodyBytes(0).U16(link).Skip(6).bytes;
}
inline TBytes BeamBody(int version, int link) {
    return CBodyBytes(version).U16(link).Skip(version >= 280 ? 6 : 2).bytes;
}
inline TBytes BeamMemberBody(int link) {
    return CBodyBytes(0).U16(link).Skip(2).bytes;
}
inline TBytes ArpeggioBody(int version, int link, int continues, int kind) {
    CBodyBytes b(version);
    b.U16(link).U8(0).U8(0).U8(continues);
    // Before version 299 the kind is not stored, and the argument has no effect.
    if (version > 298)
        b.U8(kind);
    return b.bytes;
}
// "dyns", "repe" ("brth", "fing" and "pedl" take the type byte alone).
inline TBytes TypeBody(int type, bool padded) {
    CBodyBytes b(0);
    b.U8(type);
    if (padded)
        b.Skip(1);
    return b.bytes;
}
inline TBytes TempoWordBody(int version, int word) {
    return CBodyBytes(version).U8(word).Skip(version > 289 ? 5 : 1).bytes;
}
inline TBytes TempoMarkBody(int beat, int beatsPerMinute) {
    return CBodyBytes(0).U16(beat).U16(beatsPerMinute).bytes;
}
// The offset is what CLegacyTextArea::OffsetOf gives for the text's place.
inline TBytes TextBody(int offset) {
    return CBodyBytes(0).U16(offset).Skip(2).bytes;
}
inline TBytes GuitarChordBody(int root, int bass, const std::string& kind, const std::string& second,
                              const std::string& third, std::vector<int> strings, int firstFret) {
    CBodyBytes b(0);
    b.U8(root).U8(bass).Text(kind).Text(second).Text(third);
    // The number of strings sits in the upper four bits, so six strings give 0x60 and 15 is the
    // most that fits.
    b.U8(static_cast<int>(strings.size()) << 4).U8(firstFret);
    for (int fret : strings)
        b.U16(fret);
    return b.bytes;
}
inline TBytes PedalLineBody(int version, int link, int steps, int type) {
    CBodyBytes b(version);
    b.U16(link);
    version < 275 ? b.U8(steps) : b.U16(steps);
    b.U8(type);
    return b.bytes;
}
inline TBytes PedalStepBody(int version, int link, int step, int type, int x) {
    CBodyBytes b(version);
    // Version 275 changes the order as well as the size: x moves from the end to the front and the
    // step widens, making 7 bytes out of 6.
    if (version < 275)
        b.U16(link).U8(step).U8(type).U16(x & 0xFFFF);
    else
        b.U16(x & 0xFFFF).U16(link).U16(step).U8(type);
    return b.bytes;
}
inline TBytes LyricEventBody(int version, int lyricOffset) {
    TBytes body(6, 0);
    // The offset is big-endian, unlike the entries inside the text area. Before version 266 it is
    // left out.
    if (version >= 266)
        body.insert(body.end(), {static_cast<std::uint8_t>(lyricOffset >> 8), static_cast<std::uint8_t>(lyricOffset)});
    return body;
}

// A staff block's text area: texts and lyric entries, each reached by its offset back from the area's end.
class CLegacyTextArea {
public:
    // Answers the entry's place; OffsetOf gives the offset a record stores once the area is complete.
    int AddText(const std::string& text, int style) {
        const int start = static_cast<int>(bytes.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return Entry(start, style);
    }
    // Syllables with their separator codes.
    int AddLyrics(const std::vector<std::pair<int, std::string>>& syllables) {
        // Each syllable is its code byte, its text and an end byte, 4 when another follows and 0
        // after the last. The start is taken behind the first code byte and is set only in this
        // loop, so the list must not be empty. Syllables (1, "la") and (2, "lu") in a new area
        // give start 1, place 8 and distance 13.
        for (std::size_t i = 0; i < syllables.size(); ++i) {
            bytes.push_back(static_cast<std::uint8_t>(syllables[i].first));
            if (i == 0)
                first = static_cast<int>(bytes.size());
            bytes.insert(bytes.end(), syllables[i].second.begin(), syllables[i].second.end());
            bytes.push_back(i + 1 < syllables.size() ? 4 : 0);
        }
        return Entry(first, 0);
    }
    // Counts back from the current end, so the result grows with each later entry and must be
    // asked for last.
    int OffsetOf(int place) const { return static_cast<int>(bytes.size()) - place; }
    TBytes bytes;

private:
    // Appends four little-endian bytes, the distance back to the text and the style. "la" with
    // style 2 in a new area fills bytes 0 to 2; the entry stands at 3 with distance 3 - 0 + 6 = 9,
    // is written as 09 00 02 00, and OffsetOf(3) is then 4.
    int Entry(int start, int style) {
        const int place = static_cast<int>(bytes.size());
        const int distance = place - start + 6;
        bytes.push_back(static_cast<std::uint8_t>(distance & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(distance >> 8));
        bytes.push_back(static_cast<std::uint8_t>(style & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(style >> 8));
        return place;
    }
    int first = 0;
};

}  // namespace corv::test
