#pragma once
// The choice of a new MIDI view: its kind (piano roll, event list, overview, karaoke) and the part or track it shows.
// Parts are listed for the overview, tracks for the other kinds; the karaoke view needs no choice.

#include <vector>

#include "app/ui/CComboBox.h"
#include "app/ui/CDialog.h"
#include "app/ui/CListBox.h"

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
    CComboBox* KindCombo() const { return m_kindCombo; }
    CListBox* List() const { return m_list; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnKindChange();

    CMidi& m_midi;
    int m_kind;
    CMidiTrack* m_track = nullptr;
    // The track of each list entry; an entry's value is its place here.
    std::vector<CMidiTrack*> m_entries;
    CComboBox* m_kindCombo;
    CListBox* m_list;
};

}  // namespace corv
