/*
 * Checks that the staves, systems, measures, barlines and signatures of a part agree with each
 * other, and prints, builds, saves and loads such parts for tests. The check walks the grid from
 * the system manager and compares each link with the one that leads back, gathering every
 * disagreement as a line of text; an empty result means none was found. The dump writes the grid
 * by index, without addresses, so that two parts can be compared as text. A part saved here as
 * records can be loaded here into another score, and then checked or dumped in turn.
 */
#include "support/ScoreGridInvariants.h"

#include "support/CTestEditDocument.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/CMidiInstrument.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreLoading.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv::test {
namespace {

// Collects the disagreements, so that a check goes on after the first one and a test sees them all
// together.
class CProblems {
public:
    template <typename... T>
    void Add(const T&... parts) {
        // The parts are streamed one after another with nothing between them, so callers put the
        // spaces in their texts: "system ", 2, " holds index ", 5 gives "system 2 holds index 5".
        std::ostringstream line;
        (line << ... << parts);
        m_lines.push_back(line.str());
    }
    // Moves the lines out, so it is called last, as the check returns.
    std::vector<std::string> Take() { return std::move(m_lines); }

private:
    std::vector<std::string> m_lines;
};

// `left` and `right` are the systems the barline must name, compared as pointers: where null is
// passed, the barline must hold null too. `position` only serves the messages.
void CheckBarline(CProblems& problems, const CPart& part, const CBarlineChunk* barline, const CSystem* left,
                  const CSystem* right, int position) {
    if (!barline) {
        problems.Add("barline ", position, " missing");
        return;
    }
    if (barline->GetLeftSystem() != left)
        problems.Add("barline ", position, " has the wrong left system");
    if (barline->GetRightSystem() != right)
        problems.Add("barline ", position, " has the wrong right system");
    if (barline->GetPart() != &part)
        problems.Add("barline ", position, " names another part");
    // The insertion fails for a jump already in the set, which is how a second listing shows. Null
    // is tested first because a null entry has no barline to ask for.
    std::set<const CJumpChunk*> jumps;
    for (const CJumpChunk* jump : barline->GetJumps()) {
        if (!jump || jump->GetBarline() != barline)
            problems.Add("barline ", position, " lists a jump that does not name it");
        if (!jumps.insert(jump).second)
            problems.Add("barline ", position, " lists a jump twice");
    }
}

// Systems may lack a time signature only up to the first one that has it: none, none, 4/4 passes,
// while none, 4/4, none reports system 2. A signature is checked again from each system that
// refers to it, so one broken run over four systems can be reported four times.
void CheckTimeSignatures(CProblems& problems, const CSystemManager& manager) {
    bool seen = false;
    for (int i = 0; i < manager.GetSystemCount(); ++i) {
        const CSystem* system = manager.GetSystem(i);
        const CTimeSignatureChunk* signature = system->GetTimeSignature();
        if (!signature) {
            if (seen)
                problems.Add("system ", i, " has no time signature after one was in force");
            continue;
        }
        seen = true;
        const auto& systems = signature->GetSystems();
        if (std::find(systems.begin(), systems.end(), system) == systems.end())
            problems.Add("time signature of system ", i, " does not list it");
        // The run is unbroken and sorted: consecutive indexes from the owner on.
        const int first = systems.empty() ? -1 : manager.IndexOfSystem(systems.front());
        // The index expected at place k is the first one plus k. A list of systems 3, 4, 5 passes;
        // a list of 3, 5 fails at k = 1, where 4 is expected, and so does 4, 3.
        for (std::size_t k = 0; k < systems.size(); ++k) {
            if (manager.IndexOfSystem(systems[k]) != first + static_cast<int>(k))
                problems.Add("time signature of system ", i, " governs a broken or unsorted run");
            // The other direction of the search above: there the system must be in its signature's
            // list, here each listed system must refer back to the signature.
            if (systems[k]->GetTimeSignature() != signature)
                problems.Add("time signature of system ", i, " lists a system that refers to another");
        }
        if (!signature->IsValidSignature(signature->GetNumerator(), signature->GetDenominator()))
            problems.Add("time signature of system ", i, " holds an impossible metre");
    }
}

// Key signatures run along one staff, so the runs are checked staff by staff. Unlike time
// signatures, a measure without one is passed over wherever it stands, also after a measure that
// has one.
void CheckKeySignatures(CProblems& problems, const CSystemManager& manager) {
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        const CStaff* staff = manager.GetStaff(s);
        for (int i = 0; i < staff->GetMeasureCount(); ++i) {
            const CMeasure* measure = staff->GetMeasure(i);
            const CKeySignatureChunk* signature = measure ? measure->GetKeySignature() : nullptr;
            if (!signature)
                continue;
            const auto& measures = signature->GetMeasures();
            if (std::find(measures.begin(), measures.end(), measure) == measures.end())
                problems.Add("key signature of staff ", s, " system ", i, " does not list the measure");
            const int first = measures.empty() ? -1 : staff->IndexOfMeasure(measures.front());
            for (std::size_t k = 0; k < measures.size(); ++k) {
                // The staff is compared first, so this staff is asked for the index of its own
                // measures only.
                if (measures[k]->GetStaff() != staff ||
                    staff->IndexOfMeasure(measures[k]) != first + static_cast<int>(k))
                    problems.Add("key signature of staff ", s, " system ", i, " governs a broken or unsorted run");
                if (measures[k]->GetKeySignature() != signature)
                    problems.Add("key signature of staff ", s, " system ", i,
                                 " lists a measure that refers to another");
            }
        }
    }
}

}  // namespace

// The counts held by the manager are the measure for all the rest. Staves are checked first, then
// systems with their measures, chunks and barlines, then the signatures. Without a manager there
// is no grid to walk, and that one problem is the whole answer.
std::vector<std::string> CheckScoreGrid(const CPart& part) {
    CProblems problems;
    const CSystemManager* manager = part.GetSystemManager();
    if (!manager) {
        problems.Add("part has no system manager");
        return problems.Take();
    }
    if (manager->GetPart() != &part)
        problems.Add("system manager names another part");
    const int staffCount = manager->GetStaffCount();
    const int systemCount = manager->GetSystemCount();
    // One set of addresses serves staves, systems, measures, chunks and barlines, so an object met
    // in two places is found whatever it is. Null is let through here, because empty slots have
    // messages of their own.
    std::set<const void*> seen;
    const auto once = [&](const void* object, const char* what, int a, int b) {
        if (object && !seen.insert(object).second)
            problems.Add(what, " ", a, "/", b, " appears twice in the grid");
    };

    for (int s = 0; s < staffCount; ++s) {
        const CStaff* staff = manager->GetStaff(s);
        if (!staff) {
            problems.Add("staff slot ", s, " is empty");
            continue;
        }
        once(staff, "staff", s, 0);
        if (staff->GetIndex() != s)
            problems.Add("staff ", s, " holds index ", staff->GetIndex());
        if (staff->GetSystemManager() != manager)
            problems.Add("staff ", s, " names another manager");
        // The grid is full: each staff has a slot for every system and each system one for every
        // staff. With 3 staves and 4 systems a staff holds 4 slots, a system 3, and there are 12
        // measures.
        if (staff->GetMeasureCount() != systemCount)
            problems.Add("staff ", s, " has ", staff->GetMeasureCount(), " measure slots for ", systemCount,
                         " systems");
        if (staff->GetOwner() != &part)
            problems.Add("staff ", s, " is not owned by the part");
    }
    for (int i = 0; i < systemCount; ++i) {
        const CSystem* system = manager->GetSystem(i);
        if (!system) {
            problems.Add("system slot ", i, " is empty");
            continue;
        }
        once(system, "system", i, 0);
        if (system->GetIndex() != i)
            problems.Add("system ", i, " holds index ", system->GetIndex());
        if (system->GetSystemManager() != manager)
            problems.Add("system ", i, " names another manager");
        if (system->GetMeasureCount() != staffCount)
            problems.Add("system ", i, " has ", system->GetMeasureCount(), " measure slots for ", staffCount,
                         " staves");
        // The smaller count keeps the loop within both the system's slots and the manager's staves
        // when they differ; the difference itself has just been reported.
        for (int s = 0; s < std::min(staffCount, system->GetMeasureCount()); ++s) {
            const CMeasure* measure = system->GetMeasure(s);
            if (!measure) {
                problems.Add("measure slot ", s, " of system ", i, " is empty");
                continue;
            }
            once(measure, "measure", i, s);
            const CStaff* staff = manager->GetStaff(s);
            if (measure->GetSystem() != system)
                problems.Add("measure ", i, "/", s, " names another system");
            if (measure->GetStaff() != staff)
                problems.Add("measure ", i, "/", s, " names another staff");
            // The measure was reached through its system, and must be the same object when reached
            // through its staff. An empty staff slot was reported in the loop over staves.
            if (staff && staff->GetMeasure(i) != measure)
                problems.Add("staff ", s, " holds another measure in slot ", i);
            // Starts again at 0 for each measure, so a negative first position is reported as
            // well. Equal positions are in order: 0, 480, 480 passes and 480, 240 does not.
            std::int32_t position = 0;
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                once(chunk, "chunk of measure", i, s);
                if (chunk->GetMeasure() != measure)
                    problems.Add("a chunk of measure ", i, "/", s, " names another measure");
                if (chunk->GetPosition() < position)
                    problems.Add("the chunks of measure ", i, "/", s, " are out of order");
                position = chunk->GetPosition();
            }
        }
        // Barline i stands before system i; the end barline of system i is barline i + 1.
        if (i == 0)
            CheckBarline(problems, part, system->GetStartBarline(), nullptr, system, 0);
        else if (system->GetStartBarline() != manager->GetSystem(i - 1)->GetEndBarline())
            problems.Add("system ", i, " does not start at the end barline of system ", i - 1);
        // There is one barline more than there are systems: 4 systems have barlines 0 to 4, and
        // each inner one names the system on either side.
        CheckBarline(problems, part, system->GetEndBarline(), system, manager->GetSystem(i + 1), i + 1);
        // Only end barlines are counted. The start barline of a later system is the end barline of
        // the one before it, the same object, and would be taken for a duplicate.
        once(system->GetEndBarline(), "barline", i + 1, 0);
        if (i + 1 < systemCount && system->GetStartBarline() && system->GetEndBarline()) {
            const std::int32_t rest = system->GetMultiRestCount();
            // A multi-measure rest counts for all its bars: from bar 5 a rest of 4 leads to bar 9,
            // while a count of 0 or 1 leads to bar 6. The end barline of the last system is not
            // held to this.
            if (system->GetEndBarline()->GetBarNumber() != system->GetBarNumber() + (rest > 1 ? rest : 1))
                problems.Add("bar number after system ", i, " does not follow its bar count");
        }
    }
    CheckTimeSignatures(problems, *manager);
    CheckKeySignatures(problems, *manager);
    return problems.Take();
}

// Prints a fixed order of fields, so equal grids give equal text. Missing barlines and measures
// are printed as "none", but staves, systems and voices are read without a null test, so those
// slots must be filled.
std::string DumpScoreGrid(const CPart& part) {
    std::ostringstream out;
    const CSystemManager* manager = part.GetSystemManager();
    out << "part '" << part.GetName() << "'";
    for (int p = 0; p < CPart::kParamCount; ++p)
        out << ' ' << part.GetParam(p);
    out << '\n';
    if (!manager)
        return out.str();
    std::map<const void*, std::string> names;
    for (int s = 0; s < manager->GetStaffCount(); ++s) {
        CStaff* staff = manager->GetStaff(s);
        out << "staff " << s << " ossia " << staff->GetOssiaKind() << " grouping " << staff->GetGrouping()
            << " template " << staff->GetTemplate() << " '" << staff->GetOwnName() << "' '"
            << staff->GetOwnAbbreviation() << "' drums";
        // Converted to int because a std::uint8_t goes to a stream as a character: key 65 would be
        // printed as "A".
        for (std::uint8_t key : staff->GetDrumKeyMaps())
            out << ' ' << int(key);
        out << '\n';
        // Volume and pan are followed by a slash and whether the user set them, so "100/1" and
        // "100/0" differ although the value is the same.
        for (int v = 0; v < CStaff::kVoiceCount; ++v) {
            const CMidiInstrument* voice = staff->GetVoice(v);
            out << "  voice " << v << " port " << voice->GetPort() << " channel " << int(voice->GetChannel())
                << " fixed " << voice->IsFixedChannel() << " transposition " << voice->GetTransposition() << " program "
                << int(voice->GetProgram()) << " volume " << int(voice->GetVolume()) << '/'
                << voice->IsVolumeSetByUser() << " pan " << int(voice->GetPan()) << '/' << voice->IsPanSetByUser()
                << " mute " << voice->IsSilenced() << " solo " << voice->IsSolo() << '\n';
        }
    }
    const auto dumpBarline = [&out](const CBarlineChunk* barline) {
        if (!barline) {
            out << "  barline none\n";
            return;
        }
        out << "  barline bar " << barline->GetBarNumber() << " kind " << barline->GetBarlineKind() << " endings "
            << barline->GetEndingNumbers() << " end " << barline->IsEndingEnd() << " repeats "
            << barline->GetRepeatCount() << " layout " << barline->GetPageLayout() << " hidden " << barline->IsHidden()
            << '\n';
        for (const CJumpChunk* jump : barline->GetJumps())
            out << "    jump " << jump->GetJumpType() << " at " << jump->GetStaffPosition() << ' ' << jump->GetXOffset()
                << " hidden " << jump->IsHidden() << '\n';
    };
    for (int i = 0; i < manager->GetSystemCount(); ++i) {
        const CSystem* system = manager->GetSystem(i);
        // Only the first system prints its start barline; the others share theirs with the system
        // before, which has printed it as its end.
        if (i == 0)
            dumpBarline(system->GetStartBarline());
        out << "system " << i << " rest " << system->GetMultiRestCount() << " width " << system->GetNominalWidth()
            << " spacing";
        // kLockParam is itself the last parameter printed, hence <=, where the kParamCount loops
        // stop before their bound.
        for (int p = 0; p <= CSystem::kLockParam; ++p)
            out << ' ' << system->GetSpacingParam(p);
        // Printed for every system the signature governs, with the index of the first in its run:
        // systems 2 to 4 under one 3/4 each say "from system 2". A run split in two therefore
        // changes the dump even when the metre stays the same. Key signatures are printed the same
        // way below.
        if (const CTimeSignatureChunk* signature = system->GetTimeSignature()) {
            out << " time " << signature->GetNumerator() << '/' << signature->GetDenominator() << " courtesy "
                << signature->HasCourtesy() << " hidden " << signature->IsHidden() << " from system "
                << manager->IndexOfSystem(signature->GetSystems().front());
        }
        out << '\n';
        for (int s = 0; s < system->GetMeasureCount(); ++s) {
            const CMeasure* measure = system->GetMeasure(s);
            if (!measure) {
                out << "  measure none\n";
                continue;
            }
            out << "  measure " << s;
            for (int p = 0; p < CMeasure::kParamCount; ++p)
                out << ' ' << measure->GetParam(p);
            out << " shown " << measure->IsShown() << " repeat " << measure->IsRepeatLast() << " image "
                << measure->GetSourceImageRect().page;
            if (const CKeySignatureChunk* key = measure->GetKeySignature()) {
                out << " key " << int(key->GetCount()) << 'x' << int(key->GetKeyKind()) << " courtesy "
                    << key->HasCourtesy() << " from system " << key->GetFirstMeasure()->GetSystemIndex();
            }
            // Only the number of chunks is printed, so parts that differ just inside their chunks
            // give the same dump.
            out << " chunks " << measure->GetChunks().size() << '\n';
        }
        dumpBarline(system->GetEndBarline());
    }
    return out.str();
}

// Reads what SavePartRecords writes and hands the part to `holder`. Until AddPart nothing owns the
// loaded objects, so both early returns delete the list; after it the holder owns the part, also
// when FinishLoad then fails and the answer is false.
bool LoadPartRecords(CScore& holder, std::vector<std::uint8_t> bytes) {
    CDizReadStream in(std::move(bytes));
    // The records start behind the header, so it has to be read before the list.
    in.ReadHeader();
    std::vector<CScoreObject*> list;
    if (!LoadChunkList(list, in)) {
        DeleteUnowned(list);
        return false;
    }
    const auto found =
        std::find_if(list.begin(), list.end(), [](const CScoreObject* o) { return o->GetKind() == MakeKind("part"); });
    // Null both when no object has the part kind and when the one found is not a CPart, so the two
    // cases share one way out.
    auto* part = found == list.end() ? nullptr : dynamic_cast<CPart*>(*found);
    if (!part) {
        DeleteUnowned(list);
        return false;
    }
    holder.AddPart(std::unique_ptr<CPart>(part));
    part->AttachAfterLoad(holder);
    std::int32_t counter = 0;
    return FinishLoad(list, counter) == 0;
}

namespace {

// Staves 1.. and systems 1.. after the part's first staff and system, every measure shown.
void BuildGrid(CSystemManager& manager, int staves, int systems) {
    // While the staves are added there is still only the first system to give measures to; the
    // other systems come after. Counts of 1 or less add nothing to what the part already has.
    for (int s = 1; s < staves; ++s) {
        manager.CreateStaff(0, CStaff::kNormal, s);
        manager.CreateMeasuresForStaff(s);
    }
    for (int i = 1; i < systems; ++i)
        manager.CreateSystemAt(i, 2000);
    // Comes last, so that the measures of every staff and system made above are reached.
    for (CSystem* system : manager.GetSystems()) {
        for (CMeasure* measure : system->GetMeasures())
            measure->SetShown(true);
    }
}

}  // namespace

// Makes a part that belongs to no score: Init gets null, and ids come from the part's own counter
// instead of a document.
std::unique_ptr<CPart> MakeGridPart(int staves, int systems) {
    auto part = std::make_unique<CPart>(1);
    // A reference, so that the assignment reaches the part's own counter. 6 is the highest id
    // given here: 1 to the part itself and the others to Init.
    std::int32_t& counter = *part->GetIdCounter();
    // Ids 2 to 6, in the order Init takes them.
    counter = 6;
    part->Init(nullptr, 2, 3, 4, 5, 6);
    BuildGrid(*part->GetSystemManager(), staves, systems);
    return part;
}

// The same grid inside the document's score, with the ids drawn from the document so that they go
// on from those it has given out.
CPart& AddGridPart(CTestEditDocument& document, int staves, int systems) {
    CScore& score = document.m_score;
    auto owned = std::make_unique<CPart>(document.Next());
    // Stays valid after the move below: only the ownership passes to the score, while the part
    // stays where it is.
    CPart& part = *owned;
    part.Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
    score.AddPart(std::move(owned));
    BuildGrid(*part.GetSystemManager(), staves, systems);
    return part;
}

// Writes the header first, since LoadPartRecords reads one before the records. The bytes are
// copied out because the stream ends with this function.
std::vector<std::uint8_t> SavePartRecords(CPart& part) {
    CDizWriteStream out;
    out.WriteHeader();
    part.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

}  // namespace corv::test
