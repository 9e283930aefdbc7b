#pragma once
// The choice of a new MIDI view: its kind (piano roll, event list, overview, karaoke) and the part or track it shows.
// Parts are listed for the overview, tracks for the other kinds; the karaoke view needs no choice.

#include "app/ui/CDialog.h"

class QComboBox;
class QListWidget;

namespace corv {

class CMidi;
class CMidiTrack;

class CMidiNewView : public CDialog {
public:
    static constexpr int kPianoRoll = 0;
    static constexpr int kEventList = 1;
    static constexpr int kOverview = 2;
    static constexpr int kKaraoke = 3;

    CMidiNewView(CMidi& midi, int kind = kOverview, QWidget* parent = nullptr);
    int Kind() const { return m_kind; }
    // The chosen entry's track (a part's first track for the overview); null when the list is empty.
    CMidiTrack* Track() const { return m_track; }
    QComboBox* KindCombo() const { return m_kindCombo; }
    QListWidget* List() const { return m_list; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnKindChange();

    CMidi& m_midi;
    int m_kind;
    CMidiTrack* m_track = nullptr;
    QComboBox* m_kindCombo;
    QListWidget* m_list;
};

}  // namespace corv
