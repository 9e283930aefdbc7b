#pragma once
// The score's change channel: passes every change the model reports on to the listeners registered with it,
// in the order they registered. The score owns one; the model reaches it through its part and score.
//
// Listeners are not owned and must leave the channel before they die. A muted channel reports nothing; the
// score mutes it while it loads, resets or dies.

#include <vector>

#include "model/IScoreChangeListener.h"

namespace corv {

class CScoreChangeChannel : public IScoreChangeListener {
public:
    void AddListener(IScoreChangeListener& listener);
    void RemoveListener(IScoreChangeListener& listener);
    bool IsMuted() const { return m_muted; }
    void SetMuted(bool muted) { m_muted = muted; }

    void StaffAdded(CStaff& staff) override;
    void StaffRemoved(CStaff& staff) override;
    void SystemAdded(CSystem& system) override;
    void SystemRemoved(CSystem& system) override;
    void MeasureAttached(CMeasure& measure) override;
    void MeasuresSwapped(CMeasure& first, CMeasure& second) override;
    void ChunkAttached(CMeasureChunk& chunk, IChunkMeasure& measure) override;
    void ChunkDetached(CMeasureChunk& chunk, IChunkMeasure& measure) override;
    void ChunkChanged(CMeasureChunk& chunk, IChunkMeasure& measure) override;
    void MeasureChanged(CMeasure& measure) override;
    void PartAdded(IScorePart& part) override;
    void PartRemoved(IScorePart& part) override;
    void DrumTrackPartChanged(IScorePart* part) override;
    void PortVolumesChanged(int port, std::uint32_t left, std::uint32_t right) override;

private:
    template <typename TCall>
    void Tell(TCall call);

    std::vector<IScoreChangeListener*> m_listeners;
    bool m_muted = false;
};

// Mutes a channel for the life of the guard and gives it back its state after.
class CScoreChangeMute {
public:
    explicit CScoreChangeMute(CScoreChangeChannel& channel) : m_channel(channel), m_wasMuted(channel.IsMuted()) {
        m_channel.SetMuted(true);
    }
    ~CScoreChangeMute() { m_channel.SetMuted(m_wasMuted); }
    CScoreChangeMute(const CScoreChangeMute&) = delete;
    CScoreChangeMute& operator=(const CScoreChangeMute&) = delete;

private:
    CScoreChangeChannel& m_channel;
    bool m_wasMuted;
};

}  // namespace corv
