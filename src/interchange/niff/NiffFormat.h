#pragma once
// The byte layout of NIFF files: chunk ids, the chunk length table with the fixed-part lengths of both format
// versions, tag ids with their data sizes, and the codes the writer puts in fixed fields. The writer and the
// reader both take their numbers from here, so the two cannot drift apart. Every multi-byte value in a file is
// big-endian, whatever the host.

#include <array>
#include <cstdint>

namespace corv::niff {

// A FOURCC as a 32-bit integer whose most significant byte is the first character.
constexpr std::uint32_t FourCC(const char (&text)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The header of every chunk: id, then the body size without the pad byte (8 bytes, big-endian).
struct NIFF_CHUNK_STD_HDR {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
};
constexpr std::uint32_t kChunkHeaderBytes = 8;

// Container ids and list types.
constexpr std::uint32_t kIdRiff = FourCC("RIFX");
constexpr std::uint32_t kIdList = FourCC("LIST");
constexpr std::uint32_t kFormNiff = FourCC("NIFF");
constexpr std::uint32_t kFormRefused = FourCC("FFIN");  // never written; refused on reading
constexpr std::uint32_t kListSetup = FourCC("setp");
constexpr std::uint32_t kListData = FourCC("data");
constexpr std::uint32_t kListParts = FourCC("prts");
constexpr std::uint32_t kListFonts = FourCC("fnts");
constexpr std::uint32_t kListInfo = FourCC("INFO");
constexpr std::uint32_t kListPage = FourCC("page");
constexpr std::uint32_t kListSystem = FourCC("syst");
constexpr std::uint32_t kListStaff = FourCC("staf");
constexpr std::uint32_t kListGrouping = FourCC("grup");

// Chunk ids.
constexpr std::uint32_t kIdLengthTable = FourCC("clt ");
constexpr std::uint32_t kIdStringTable = FourCC("stbl");
constexpr std::uint32_t kIdNiffInfo = FourCC("nnfo");
constexpr std::uint32_t kIdPart = FourCC("part");
constexpr std::uint32_t kIdFont = FourCC("fntd");
constexpr std::uint32_t kIdCopyright = FourCC("ICOP");
constexpr std::uint32_t kIdEngineer = FourCC("IENG");
constexpr std::uint32_t kIdSoftware = FourCC("ISFT");
constexpr std::uint32_t kIdArtist = FourCC("IART");
constexpr std::uint32_t kIdName = FourCC("INAM");
constexpr std::uint32_t kIdAccidental = FourCC("acdl");
constexpr std::uint32_t kIdAltEnding = FourCC("altg");
constexpr std::uint32_t kIdArpeggio = FourCC("arpg");
constexpr std::uint32_t kIdArticulation = FourCC("artc");
constexpr std::uint32_t kIdAugDot = FourCC("augd");
constexpr std::uint32_t kIdBarline = FourCC("barl");
constexpr std::uint32_t kIdBeam = FourCC("beam");
constexpr std::uint32_t kIdChord = FourCC("chrd");
constexpr std::uint32_t kIdClef = FourCC("clef");
constexpr std::uint32_t kIdDynamic = FourCC("dynm");
constexpr std::uint32_t kIdFingering = FourCC("fing");
constexpr std::uint32_t kIdGlissando = FourCC("glis");
constexpr std::uint32_t kIdGuitarGrid = FourCC("gtgr");
constexpr std::uint32_t kIdHairpin = FourCC("hrpn");
constexpr std::uint32_t kIdKeySig = FourCC("keys");
constexpr std::uint32_t kIdLyric = FourCC("lyrc");
constexpr std::uint32_t kIdNotehead = FourCC("note");
constexpr std::uint32_t kIdOctaveSign = FourCC("octv");
constexpr std::uint32_t kIdOrnament = FourCC("ornm");
constexpr std::uint32_t kIdPageHeader = FourCC("pghd");
constexpr std::uint32_t kIdParenthesis = FourCC("pren");
constexpr std::uint32_t kIdPedal = FourCC("pdlp");
constexpr std::uint32_t kIdRepeatSign = FourCC("rept");
constexpr std::uint32_t kIdRest = FourCC("rest");
constexpr std::uint32_t kIdSlur = FourCC("slur");
constexpr std::uint32_t kIdStem = FourCC("stem");
constexpr std::uint32_t kIdStaffHeader = FourCC("sthd");
constexpr std::uint32_t kIdStaffGroup = FourCC("stfg");
constexpr std::uint32_t kIdSystemHeader = FourCC("syhd");
constexpr std::uint32_t kIdText = FourCC("text");
constexpr std::uint32_t kIdTie = FourCC("tie ");
constexpr std::uint32_t kIdTimeSig = FourCC("time");
constexpr std::uint32_t kIdTremolo = FourCC("tmlo");
constexpr std::uint32_t kIdTempo = FourCC("tmpo");
constexpr std::uint32_t kIdTimeSlice = FourCC("tmsl");
constexpr std::uint32_t kIdTuplet = FourCC("tupl");

// One row of the chunk length table: the fixed-part length of a chunk in each version; -1 for a chunk without
// fixed part and tags.
struct TLengthRow {
    std::uint32_t id;
    std::int32_t length6a;
    std::int32_t length6b;
};

// The rows as written, in this order. Alphabetical but for "pren" before "pdlp" and "sthd" before "stfg".
constexpr std::array<TLengthRow, 41> kLengthTable = {{
    {kIdAccidental, 1, 1},  {kIdAltEnding, 3, 5},     {kIdArpeggio, 1, 1},   {kIdArticulation, 2, 2},
    {kIdAugDot, 0, 0},      {kIdBarline, 4, 4},       {kIdBeam, 2, 2},       {kIdChord, 2, 4},
    {kIdClef, 3, 3},        {kIdLengthTable, -1, -1}, {kIdDynamic, 1, 1},    {kIdFingering, 1, 1},
    {kIdFont, 9, 11},       {kIdGlissando, 0, 0},     {kIdGuitarGrid, 4, 6}, {kIdHairpin, 1, 1},
    {kIdKeySig, 1, 1},      {kIdLyric, 3, 5},         {kIdNiffInfo, 14, 14}, {kIdNotehead, 6, 6},
    {kIdOctaveSign, 5, 7},  {kIdOrnament, 2, 2},      {kIdPart, 10, 14},     {kIdPageHeader, 0, 0},
    {kIdParenthesis, 1, 1}, {kIdPedal, 1, 1},         {kIdRepeatSign, 3, 3}, {kIdRest, 6, 6},
    {kIdSlur, 0, 0},        {kIdStringTable, -1, -1}, {kIdStem, 0, 0},       {kIdStaffHeader, 0, 0},
    {kIdStaffGroup, 5, 5},  {kIdSystemHeader, 0, 0},  {kIdText, 2, 4},       {kIdTie, 0, 0},
    {kIdTimeSig, 2, 2},     {kIdTremolo, 2, 2},       {kIdTempo, 8, 10},     {kIdTimeSlice, 5, 5},
    {kIdTuplet, 0, 0},
}};
constexpr std::uint32_t kLengthTableBytes = kLengthTable.size() * 8;  // 328

// The fixed-part length of `id` in version 6b (`longOffsets`) or 6a; -2 when the table has no row for it.
constexpr std::int32_t FixedLength(std::uint32_t id, bool longOffsets = true) {
    for (const TLengthRow& row : kLengthTable) {
        if (row.id == id)
            return longOffsets ? row.length6b : row.length6a;
    }
    return -2;
}

// Version texts; a STROFFSET is 4 bytes in 6b and 2 bytes in 6a. -1 (all bits set) means no text.
constexpr const char* kVersion6a = "6a";
constexpr const char* kVersion6b = "6b";
constexpr std::int32_t kNoText = -1;

// Tag ids and their data sizes.
struct TTagInfo {
    std::uint8_t id;
    std::uint8_t size;
};
constexpr TTagInfo kTagAbsPlace{1, 4};
constexpr TTagInfo kTagAltEnding{2, 1};
constexpr TTagInfo kTagAnchorOvr{3, 4};
constexpr TTagInfo kTagBezierIn{5, 4};
constexpr TTagInfo kTagBezierOut{6, 4};
constexpr TTagInfo kTagFontId{13, 2};
constexpr TTagInfo kTagGraceNote{14, 4};
constexpr TTagInfo kTagHeight{17, 2};
constexpr TTagInfo kTagId{18, 2};
constexpr TTagInfo kTagInvisible{19, 0};
constexpr TTagInfo kTagLogPlace{22, 3};
constexpr TTagInfo kTagLyricVOff{23, 3};
constexpr TTagInfo kTagMEndSys{25, 0};
constexpr TTagInfo kTagMStartSys{26, 0};
constexpr TTagInfo kTagNumFlags{27, 1};
constexpr TTagInfo kTagNumNodes{28, 2};
constexpr TTagInfo kTagNumStaffLines{29, 1};
constexpr TTagInfo kTagPartId{32, 2};
constexpr TTagInfo kTagSlashed{37, 0};
constexpr TTagInfo kTagSmallSize{38, 0};
constexpr TTagInfo kTagStaffName{41, 0};
constexpr TTagInfo kTagTieDir{44, 1};
constexpr TTagInfo kTagTupletDes{45, 10};
constexpr TTagInfo kTagVoiceId{47, 2};
constexpr TTagInfo kTagWidth{48, 2};

// "nnfo" values as written.
constexpr std::uint8_t kProgramType = 2;
constexpr std::uint8_t kUnitsInch = 1;
constexpr std::int16_t kAbsoluteUnitsPerInch = 300;
constexpr std::int16_t kMidMeasureClef = -1;

// Time slice types.
constexpr std::uint8_t kSliceMeasureStart = 1;
constexpr std::uint8_t kSliceEvent = 2;

// Barline line types.
constexpr std::uint8_t kLineThin = 1;
constexpr std::uint8_t kLineThick = 2;

// Staff grouping types.
constexpr std::uint8_t kGroupBrace = 2;
constexpr std::uint8_t kGroupBracket = 3;

// Repeat sign codes: dots with their side, and the second code of a jump.
constexpr std::int16_t kRepeatDots = 10;
constexpr std::uint8_t kDotsBeforeBarline = 2;
constexpr std::uint8_t kDotsAfterBarline = 1;
constexpr std::uint8_t kJumpSecondCode = 6;

// Articulation shapes.
constexpr std::int16_t kArticStrongAccent = 1;
constexpr std::int16_t kArticAccent = 2;
constexpr std::int16_t kArticTenuto = 3;
constexpr std::int16_t kArticStaccato = 4;
constexpr std::int16_t kArticFermata = 8;

// Ornament shapes.
constexpr std::int16_t kOrnInvertedMordent = 1;
constexpr std::int16_t kOrnMordent = 2;
constexpr std::int16_t kOrnTurn = 5;
constexpr std::int16_t kOrnTrillSign = 7;
constexpr std::int16_t kOrnTrillLine = 10;

// Accidental shapes.
constexpr std::uint8_t kAccDoubleFlat = 1;
constexpr std::uint8_t kAccFlat = 2;
constexpr std::uint8_t kAccNatural = 3;
constexpr std::uint8_t kAccSharp = 4;
constexpr std::uint8_t kAccDoubleSharp = 5;

// Clef shapes and octave marks.
constexpr std::uint8_t kClefG = 1;
constexpr std::uint8_t kClefF = 2;
constexpr std::uint8_t kClefC = 3;
constexpr std::uint8_t kClefPercussion = 4;

// Notehead shapes; a "rest" of shape 14 is a breath mark.
constexpr std::uint8_t kHeadBreve = 1;
constexpr std::uint8_t kHeadWhole = 2;
constexpr std::uint8_t kHeadHalf = 3;
constexpr std::uint8_t kHeadFilled = 4;
constexpr std::uint8_t kRestBreath = 14;

// Time signature symbol forms.
constexpr std::uint8_t kTimeSymbol = 255;
constexpr std::uint8_t kTimeCutTop = 254;

// Parenthesis shape of a cautionary accidental.
constexpr std::uint8_t kParenCautionary = 7;

}  // namespace corv::niff
