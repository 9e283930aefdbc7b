/*
 * Gives names to string-table numbers and holds no logic. A constant has to equal the id of its
 * row in the string table: GetString answers an empty text for a number without a row, and a wrong
 * number that does have a row shows the name of another edit.
 */
#pragma once
// String-table ids of the edits the model's own undoable members name in the undo list (texts in Strings.def).
// Commands name their edits with ids of the same block.

#include <cstdint>

namespace corv {

// The numbers have gaps, such as 44052 or 44080. Because commands draw on the same block, a gap in
// this list does not mean that the number is free.
constexpr std::int32_t kUndoDeleteStaff = 44004;
constexpr std::int32_t kUndoDeleteSymbol = 44040;
constexpr std::int32_t kUndoChangeArticulation = 44041;
constexpr std::int32_t kUndoDeleteNotehead = 44045;
constexpr std::int32_t kUndoInsertAccidental = 44046;
// Separate from kUndoDeleteNotehead, 44045, so that the two deletions can show different texts.
constexpr std::int32_t kUndoDeleteNote = 44048;
constexpr std::int32_t kUndoInsertTie = 44050;
constexpr std::int32_t kUndoInsertMultipleTie = 44051;
constexpr std::int32_t kUndoDeleteMultipleTie = 44053;
constexpr std::int32_t kUndoDeleteGuitarChord = 44067;
constexpr std::int32_t kUndoChangeTimeSignature = 44068;
constexpr std::int32_t kUndoChangeKeySignature = 44069;
constexpr std::int32_t kUndoInsertClef = 44070;
constexpr std::int32_t kUndoDeleteClef = 44071;
constexpr std::int32_t kUndoChangeTrillAccidental = 44078;
constexpr std::int32_t kUndoInsertGlissando = 44079;
constexpr std::int32_t kUndoChangeDots = 44085;
constexpr std::int32_t kUndoInsertRepeatLastMeasure = 44086;
constexpr std::int32_t kUndoChangeScoreVoices = 44091;
constexpr std::int32_t kUndoPaste = 44093;
// Separate from kUndoDeleteClef, 44071; sharing that id would give both edits one text.
constexpr std::int32_t kUndoRemoveUselessClefs = 44094;
constexpr std::int32_t kUndoChangeVoice = 44095;
constexpr std::int32_t kUndoRemoveTempoMark = 44097;
constexpr std::int32_t kUndoSetDefaultTempo = 44098;
constexpr std::int32_t kUndoMergeSystems = 44101;
constexpr std::int32_t kUndoRelinkParts = 44102;
constexpr std::int32_t kUndoDynamicsProperties = 44104;
constexpr std::int32_t kUndoSlurProperties = 44105;
constexpr std::int32_t kUndoChangeBracketing = 44106;
constexpr std::int32_t kUndoTrillProperties = 44107;
constexpr std::int32_t kUndoAccelerandoProperties = 44108;
constexpr std::int32_t kUndoDynamicSymbolProperties = 44109;
constexpr std::int32_t kUndoCreateStaff = 44112;
constexpr std::int32_t kUndoSystemManager = 44113;
constexpr std::int32_t kUndoChangeSpacing = 44114;
constexpr std::int32_t kUndoChangeChunkVisibility = 44115;
constexpr std::int32_t kUndoInsertPart = 44121;
constexpr std::int32_t kUndoDeletePart = 44124;
// From here the list is not always in number order: 44111 follows 44124, and 44127 comes after
// 44201. Search the whole list by number before adding an entry, because two names with equal
// values compile without complaint.
constexpr std::int32_t kUndoTempoProperties = 44111;
constexpr std::int32_t kUndoTempoMarkProperties = 44116;
constexpr std::int32_t kUndoDeleteArpeggio = 44119;
constexpr std::int32_t kUndoChangeText = 44126;
constexpr std::int32_t kUndoChangeStaffName = 44133;
constexpr std::int32_t kUndoChangeFileSettings = 44201;
constexpr std::int32_t kUndoDeleteText = 44127;
constexpr std::int32_t kUndoChangeVelocity = 44130;
constexpr std::int32_t kUndoChangeMidiChannel = 44140;
constexpr std::int32_t kUndoChangeInstrument = 44144;
constexpr std::int32_t kUndoChangeChannelPressure = 44145;
constexpr std::int32_t kUndoChangeKeyPressure = 44146;
constexpr std::int32_t kUndoChangeControllerValue = 44147;
constexpr std::int32_t kUndoChangePitchBend = 44148;
constexpr std::int32_t kUndoChangeMidiEvent = 44149;
constexpr std::int32_t kUndoChangeSmpteOffset = 44150;
constexpr std::int32_t kUndoChangeNoteStartTime = 44152;
constexpr std::int32_t kUndoAddMidiTrack = 44170;
constexpr std::int32_t kUndoRemoveMidiTrack = 44171;
constexpr std::int32_t kUndoAddMidiSystem = 44174;
constexpr std::int32_t kUndoAddMidiMeasure = 44176;
constexpr std::int32_t kUndoRemoveMidiMeasure = 44177;
constexpr std::int32_t kUndoDeleteInstrument = 44180;
constexpr std::int32_t kUndoInsertMidiEvent = 44181;
constexpr std::int32_t kUndoDeleteMidiEvent = 44182;
constexpr std::int32_t kUndoDeleteExpression = 44191;
constexpr std::int32_t kUndoApplyAutoBeams = 44194;
// The one id here outside the range 44004 to 44201, so code that recognised these edits by that
// range would miss it.
constexpr std::int32_t kUndoEditTempo = 63503;

}  // namespace corv
