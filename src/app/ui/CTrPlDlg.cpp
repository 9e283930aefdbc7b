/*
 * Shows a row of mixer controls for each instrument that a MIDI track uses and keeps the rows, the
 * instruments and the document in step. CTrPlDlg::OnInitDialog walks parts and tracks, sorts each
 * track's instruments and creates a CTrackStrip for each. A control's callback goes to
 * OnItemAction, which changes the model, sends MIDI messages while playing where the change needs
 * them, and refreshes the affected strips from the model. Strips find each other through a
 * registry that their constructor and destructor maintain, so a change made in one row also shows
 * in others.
 */
#include "app/ui/CTrPlDlg.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <map>

#include "app/shell/PlaybackConsoleLogic.h"
#include "app/ui/CChanBox.h"
#include "app/ui/CMCButton.h"
#include "app/ui/CMCComboBox.h"
#include "app/ui/CMCScrollBar.h"
#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "doctables/InstrumentNames.h"
#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "model/COpStaffVoiceMix.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "playback/CMidiDeviceManager.h"

namespace corv {

namespace {
// The live strips of all dialogs, in order of creation. The pointers are not owned: a strip enters
// itself in its constructor and leaves in its destructor.
std::vector<CTrackStrip*>& Registry() {
    static std::vector<CTrackStrip*> strips;
    return strips;
}

// A colour of the document (0x00BBGGRR) as the box takes it.
QColor FromColorRef(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QString Number(int value) {
    return QString::number(value);
}

// A control of the row at its column, centred vertically at `share` of the row height.
QRect Place(const CTrackStrip::TColumn& column, int top, int height, int share8) {
    // Whole-number eighths: a height of 20 with a share of 6 gives a control 15 high, placed 2
    // below the top.
    const int h = height * share8 / 8;
    return QRect(column.x, top + (height - h) / 2, column.width, h);
}

void UseBarImages(CMCScrollBar& bar, int width, int height) {
    bar.SetBitmaps(ConsoleImages::kBarTrack, ConsoleImages::kBarThumb, 3, 0, width - 3, height,
                   ConsoleImages::kBarTrackMask, ConsoleImages::kBarThumbMask);
    // 0 to 127 is the range of a MIDI data byte, so a bar position is the volume or pan value
    // without scaling.
    bar.SetScrollRange(0, 127, false);
}

// The box is a square of at most 14 pixels in the middle of its cell; a column 22 wide leaves 4 on
// either side.
CMCCheckBox* MakeCheck(QWidget* parent, const QRect& column, int height) {
    auto* box = new CMCCheckBox(parent);
    box->SetBitmaps(ConsoleImages::kCheckUnchecked, ConsoleImages::kCheckChecked);
    box->SetMask(ConsoleImages::kCheckMask);
    const int side = std::min(14, height);
    box->setGeometry(column.x() + (column.width() - side) / 2, column.y() + (column.height() - side) / 2, side, side);
    return box;
}

// A line edit that reports the loss of focus, so a name is taken when the user leaves the field
// and not at each letter. The base class handles the event first, and the callback then finds the
// field in its final state.
class CNameEdit : public QLineEdit {
public:
    CNameEdit(QWidget* parent, std::function<void()> left) : QLineEdit(parent), m_left(std::move(left)) {}

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (m_left)
            m_left();
    }

private:
    std::function<void()> m_left;
};
}  // namespace

namespace {
// The staves without ossias, part by part in score order. Null parts, parts of another type, parts
// without a system manager and null staves are skipped. The pointers stay owned by the score.
std::vector<CStaff*> ScoreStaves(const CScore& score) {
    std::vector<CStaff*> staves;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
        const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
        for (int i = 0; manager && i < manager->GetNonOssiaStaffCount(); ++i)
            if (CStaff* staff = manager->GetNonOssiaStaff(i))
                staves.push_back(staff);
    }
    return staves;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}
}  // namespace

// Staff names come first, each once and in score order; the comparison minds case, so Flute and
// flute are two entries. All template names follow without a check against the staff names.
std::vector<std::string> PartNameChoices(const CScore& score) {
    std::vector<std::string> names;
    for (const CStaff* staff : ScoreStaves(score)) {
        const std::string name = staff->GetName();
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    const CInstrumentTemplateTable& templates = score.GetInstrumentTemplates();
    for (int index = 0; index < templates.GetCount(); ++index)
        names.push_back(templates.GetName(index));
    return names;
}

// Takes the typed name as a template if one matches, else as another staff to copy from, else as a
// mere new name. Everything recorded lies between one Begin and End, so a single undo takes it
// back. A missing staff, score or recorder returns false before Begin, and no step is left open.
bool ApplyPartName(COperationRecorder* recorder, CMidiTrack& track, const std::string& typed) {
    CStaff* staff = track.GetStaff();
    const CMidi* midi = track.GetMidi();
    CScore* score = midi ? midi->GetScore() : nullptr;
    if (staff == nullptr || score == nullptr || recorder == nullptr)
        return false;
    std::string name = typed;
    recorder->Begin(kUndoChangeStaffName);
    bool done = true;
    const CInstrumentTemplateTable& templates = score->GetInstrumentTemplates();
    int chosen = -1;
    // The loop stops at the first match, so the lowest index wins when two templates differ only
    // in case.
    for (int index = 0; index < templates.GetCount() && chosen < 0; ++index)
        if (SameNameIgnoringCase(templates.GetName(index), typed))
            chosen = index;
    // A template wins over a staff of the same name. The track then gets the template's own
    // spelling: typing violin for the template Violin stores Violin.
    if (chosen >= 0) {
        // A template's name gives the staff that template, and its program to every voice.
        name = templates.GetName(chosen);
        // The call stands left of && so that it runs even after an earlier step has failed; with
        // the operands swapped, one failure would skip the rest.
        done = staff->SetTemplateWithUndo(recorder, chosen) && done;
        const auto program = static_cast<std::uint8_t>(templates.GetAt(chosen).program & 0x7F);
        for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
            done = staff->SetVoiceInstrumentWithUndo(recorder, voice, program) && done;
            if (CMidiInstrument* instrument = staff->GetVoice(voice)) {
                instrument->SetTransposition(CMidiInstrument::kTranspositionOfStaff);
                // With no current program set, Refresh falls back to the instrument's own program,
                // so an earlier choice does not cover the new one.
                instrument->SetCurrentProgram(CMidiInstrument::kNoCurrentProgram);
            }
        }
    } else {
        // The name of another staff: every voice plays as the same voice of that staff.
        for (CStaff* other : ScoreStaves(*score)) {
            // The staff itself is passed over, since typing its own name in another case would
            // otherwise match it first and end the search.
            if (other == staff || !SameNameIgnoringCase(other->GetName(), typed))
                continue;
            for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
                done = staff->SetVoiceInstrumentWithUndo(recorder, voice, other->GetVoiceProgram(voice)) && done;
                CMidiInstrument* mine = staff->GetVoice(voice);
                const CMidiInstrument* theirs = other->GetVoice(voice);
                if (mine && theirs)
                    mine->SetTransposition(theirs->GetTransposition());
            }
            // The first staff of that name in score order is the model; later ones with the same
            // name are not looked at.
            break;
        }
    }
    done = track.SetNameWithUndo(recorder, name) && done;
    // End comes first in the expression so that the step is closed even when a change failed.
    return recorder->End() && done;
}

// The staff through which this row's changes must be recorded. Null when the document has no score
// or the row stands for no staff voice; the callers then work on the instrument and its tracks
// alone.
CStaff* CTrackStrip::LinkedStaff() const {
    return m_midi.GetScore() != nullptr && m_voiceIndex >= 0 ? m_track.GetStaff() : nullptr;
}

const std::vector<CTrackStrip*>& CTrackStrip::AllStrips() {
    return Registry();
}

// The strip is registered before Create has made its controls, so a refresh from another row can
// already reach it. That is why Refresh tests for a control before it uses one.
CTrackStrip::CTrackStrip(CMidi& midi, CMidiTrack& track, CMidiInstrument& instrument, const TTrackRowServices& services)
    : m_midi(midi), m_track(track), m_instrument(instrument), m_services(services) {
    Registry().push_back(this);
}

CTrackStrip::~CTrackStrip() {
    std::erase(Registry(), this);
}

// The controls are children of `parent`, which owns them; the strip keeps plain pointers. Each
// callback passes its item number to OnItemAction. The model's values come in with the Refresh at
// the end, once all the controls exist.
void CTrackStrip::Create(QWidget* parent, int top, int height, const std::array<TColumn, kItems>& columns) {
    const bool linked = m_midi.GetScore() != nullptr;
    auto column = [&](int item) { return columns[static_cast<std::size_t>(item)]; };

    m_label = new QLabel(parent);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setGeometry(Place(column(kLabel), top + 2, height - 2, 8));

    m_box = new CChanBox(parent);
    m_box->setGeometry(Place(column(kVoiceBox), top, height, 6));
    m_box->setCursor(CMCBitmapCache::Instance().Cursor(ConsoleImages::kDropCursor));

    // A row has one of two name controls and the other pointer stays null: a plain field without a
    // score, and with one a combo box that offers PartNameChoices.
    if (!linked) {
        m_name = new CNameEdit(parent, [this] { OnItemAction(kNameEdit, 0, 0); });
        m_name->setGeometry(Place(column(kNameEdit), top, height, 6));
    } else {
        m_partName = CMCComboBox::Create(CMCComboBox::kDropDown, Place(column(kPartName), top, height, 6), parent, 0);
        m_partName->SetLeftAligned();
        m_partName->SetNotify([this](int code) {
            if (code == CMCComboBox::kKillFocus || code == CMCComboBox::kSelEndOk || code == CMCComboBox::kEditChange)
                OnItemAction(kPartName, code, 0);
        });
    }

    m_channel = CMCComboBox::Create(CMCComboBox::kDropDownList, Place(column(kChannel), top, height, 6), parent, 0);
    // The text counts from 1 and the data from 0: " 1" carries 0 and "16" carries 15. The entry's
    // position equals the channel too, and Refresh relies on that when it selects by channel
    // number.
    for (int channel = 1; channel <= 16; ++channel)
        m_channel->SetItemData(m_channel->AddString(QString::asprintf("%2d", channel)), channel - 1);
    m_channel->SetNotify([this](int code) {
        if (code == CMCComboBox::kSelEndOk)
            OnItemAction(kChannel, code, 0);
    });

    m_port = CMCComboBox::Create(CMCComboBox::kDropDownList, Place(column(kPort), top, height, 6), parent, 0);
    CMidiDeviceManager* devices = m_services.devices ? m_services.devices() : nullptr;
    // Without a device manager the count and mask of 1 leave a single entry, port A.
    const int portCount = devices ? static_cast<int>(devices->OutputPorts().size()) : 1;
    const std::uint32_t mask = devices ? devices->OutputMask() : 1u;
    // The mask has 32 bits, hence the limit. With three ports and a mask of 5 the list holds A and
    // C with data 0 and 2, so a position is not a port number and Refresh has to search by the
    // data.
    for (int port = 0; port < portCount && port < 32; ++port) {
        if (mask & (1u << port))
            m_port->SetItemData(m_port->AddString(QString(QChar('A' + port))), port);
    }
    m_port->SetNotify([this](int code) {
        if (code == CMCComboBox::kSelEndOk)
            OnItemAction(kPort, code, 0);
    });

    m_lock = MakeCheck(parent, Place(column(kLock), top, height, 8), height);
    m_lock->setVisible(linked);
    QObject::connect(m_lock, &QAbstractButton::clicked, [this] { OnItemAction(kLock, 0, 0); });

    m_program = CMCComboBox::Create(CMCComboBox::kDropDownList, Place(column(kProgram), top, height, 6), parent, 0);
    m_program->SetLeftAligned();
    FillPrograms();
    m_program->SetNotify([this](int code) {
        if (code == CMCComboBox::kSelEndOk)
            OnItemAction(kProgram, code, 0);
    });

    m_mute = MakeCheck(parent, Place(column(kMute), top, height, 8), height);
    QObject::connect(m_mute, &QAbstractButton::clicked, [this] { OnItemAction(kMute, 0, 0); });
    m_solo = MakeCheck(parent, Place(column(kSolo), top, height, 8), height);
    QObject::connect(m_solo, &QAbstractButton::clicked, [this] { OnItemAction(kSolo, 0, 0); });

    const QRect volumeRect = Place(column(kVolume), top, height, 7);
    m_volume = new CMCScrollBar(Qt::Horizontal, parent);
    m_volume->setGeometry(volumeRect);
    UseBarImages(*m_volume, volumeRect.width(), volumeRect.height());
    m_volume->SetScrollHandler([this](int code, int position) { OnItemAction(kVolume, code, position); });
    m_volumeText = new QLabel(parent);
    m_volumeText->setGeometry(Place(column(kVolumeText), top + 2, height - 2, 8));

    const QRect panRect = Place(column(kPan), top, height, 7);
    m_pan = new CMCScrollBar(Qt::Horizontal, parent);
    m_pan->setGeometry(panRect);
    UseBarImages(*m_pan, panRect.width(), panRect.height());
    m_pan->SetScrollHandler([this](int code, int position) { OnItemAction(kPan, code, position); });
    m_panText = new QLabel(parent);
    m_panText->setGeometry(Place(column(kPanText), top + 2, height - 2, 8));

    m_transposition =
        CMCComboBox::Create(CMCComboBox::kDropDownList, Place(column(kTransposition), top, height, 6), parent, 0);
    // Highest first, so a value v stands at position 24 - v: 12 at 12, 0 at 24 and -24 at 48.
    // Refresh computes the position that way, so both must change together.
    for (int value = 24; value >= -24; --value)
        m_transposition->SetItemData(m_transposition->AddString(Number(value)), value);
    m_transposition->SetNotify([this](int code) {
        if (code == CMCComboBox::kSelEndOk)
            OnItemAction(kTransposition, code, 0);
    });

    const QList<QWidget*> controls = {m_label, m_box,  m_name,   m_partName,   m_channel, m_port,    m_program,
                                      m_mute,  m_solo, m_volume, m_volumeText, m_pan,     m_panText, m_transposition};
    // One of the two name controls is null here. The lock is not in the list because it shows only
    // for a document with a score.
    for (QWidget* control : controls)
        if (control)
            control->show();
    m_lock->setVisible(linked);
    Refresh(0, kItems - 1);
}

void CTrackStrip::EnableTransposition() {
    if (m_transposition)
        m_transposition->setEnabled(true);
}

// Fills the list with the 128 drum or instrument names, whichever suits the instrument now, and
// notes the choice in m_percussionShown so that Refresh can tell when a refill is due. Position
// and program number are the same, so the selection is kept by position across the reset.
void CTrackStrip::FillPrograms() {
    const CInstrumentList* list = m_instrument.GetOwner();
    const int scheme = list ? list->GetNamingScheme() : 0;
    const int kept = m_program->GetCurSel();
    m_program->ResetContent();
    m_percussionShown = m_instrument.IsPercussion();
    for (int program = 0; program < 128; ++program) {
        const std::string name = m_percussionShown ? GetInstrumentOrDrumName(program, kSchemeGeneralMidiDrums)
                                                   : GetInstrumentName(program, scheme);
        m_program->SetItemData(m_program->AddString(QString::fromStdString(name)), program);
    }
    m_program->SetCurSel(kept);
}

// Copies the model's values into the controls of the items `first` to `last`, both included.
// Callers name ranges such as kMute to kSolo, so these depend on the order of the item numbers.
// Nothing is written to the model.
void CTrackStrip::Refresh(int first, int last) {
    const CMidiPart* part = m_track.GetPart();
    for (int item = std::max(first, 0); item <= std::min(last, kItems - 1); ++item) {
        switch (item) {
            case kLabel:
                if (m_label && part)
                    m_label->setText(QString::fromStdString(
                        TrackRowLabel(m_midi.GetPartCount(), m_midi.IndexOfPart(part), part->IndexOfTrack(&m_track))));
                break;
            case kVoiceBox:
                if (m_box) {
                    m_box->SetColor(FromColorRef(m_instrument.GetDisplayColor()));
                    m_box->SetNumber(m_instrument.GetBoxNumber());
                }
                break;
            case kHiddenName:
                // This item has no control. It keeps the track's name as last refreshed, against
                // which OnItemAction compares what was typed.
                m_hiddenName = m_track.GetName();
                break;
            case kNameEdit:
                if (m_name)
                    m_name->setText(QString::fromStdString(m_track.GetName()));
                break;
            case kPartName:
                if (m_partName && m_midi.GetScore()) {
                    m_partName->ResetContent();
                    for (const std::string& name : PartNameChoices(*m_midi.GetScore()))
                        m_partName->AddString(QString::fromStdString(name));
                    const QString current = QString::fromStdString(m_track.GetName());
                    const int found = m_partName->FindStringExact(current);
                    if (found >= 0)
                        m_partName->SetCurSel(found);
                    // Set after the selection, so the track's name appears exactly as stored even
                    // when the list has no such entry.
                    m_partName->SetText(current);
                }
                break;
            case kChannel:
                if (m_channel)
                    m_channel->SetCurSel(m_instrument.GetChannel());
                break;
            case kPort:
                if (m_port) {
                    for (int entry = 0; entry < m_port->GetCount(); ++entry)
                        if (m_port->GetItemData(entry) == static_cast<std::int64_t>(m_instrument.GetPort()))
                            m_port->SetCurSel(entry);
                }
                break;
            case kLock:
                if (m_lock)
                    m_lock->SetChecked(m_instrument.IsFixedChannel());
                break;
            case kProgram:
                if (m_program) {
                    // A change of channel or port can turn the instrument into percussion or back,
                    // and the names must be replaced before a program is selected.
                    if (m_percussionShown != m_instrument.IsPercussion())
                        FillPrograms();
                    // The current program comes first, then the instrument's own; with neither,
                    // program 0 is shown.
                    const int program = m_instrument.GetCurrentProgram() != CMidiInstrument::kNoCurrentProgram
                                            ? m_instrument.GetCurrentProgram()
                                            : (m_instrument.HasOwnProgram() ? m_instrument.GetProgram() : 0);
                    m_program->SetCurSel(program & 0x7F);
                }
                break;
            case kMute:
                if (m_mute)
                    m_mute->SetChecked(m_instrument.IsSilenced());
                break;
            case kSolo:
                if (m_solo)
                    m_solo->SetChecked(m_instrument.IsSolo());
                break;
            case kVolume:
            case kVolumeText:
                // The bar and its number are made together and refreshed together, so either item
                // number updates both.
                if (m_volume) {
                    m_volume->SetScrollPos(m_instrument.GetVolume());
                    m_volumeText->setText(Number(m_instrument.GetVolume()));
                }
                break;
            case kPan:
            case kPanText:
                if (m_pan) {
                    m_pan->SetScrollPos(m_instrument.GetPan());
                    // Pan is stored as 0 to 127 with the centre at 64, and shown as -64 to 63 with
                    // the centre at 0.
                    m_panText->setText(Number(m_instrument.GetPan() - 64));
                }
                break;
            case kTransposition:
                if (m_transposition) {
                    const int value = m_instrument.HasOwnTransposition() ? m_instrument.GetTransposition() : 0;
                    // Values beyond two octaves show as the nearest entry: -30 is held at -24,
                    // which is position 48.
                    m_transposition->SetCurSel(24 - std::clamp(value, -24, 24));
                }
                break;
            default:
                break;
        }
    }
}

// The single entry point for all the row's callbacks. `code` matters for the part name and the two
// bars, `position` for the bars alone. Most cases refresh through the registry instead of changing
// their own control, so that the other rows follow.
void CTrackStrip::OnItemAction(int item, int code, int position) {
    const bool playing = m_services.isPlaying && m_services.isPlaying();
    CMidiDeviceManager* devices = m_services.devices ? m_services.devices() : nullptr;
    auto updateViews = [this] {
        if (m_services.updateViews)
            m_services.updateViews();
    };
    switch (item) {
        case kNameEdit: {
            if (m_name == nullptr || m_name->isReadOnly())
                return;
            const std::string typed = m_name->text().toStdString();
            COperationRecorder* recorder = m_midi.GetOperationRecorder();
            // Leaving the field without typing also comes here, and an unchanged name must not
            // leave an undo step.
            if (typed == m_hiddenName || recorder == nullptr)
                return;
            recorder->Begin(kUndoChangeStaffName);
            m_track.SetNameWithUndo(recorder, typed);
            recorder->End();
            // Starts at the hidden name so that the next loss of focus compares with the new name.
            RefreshTrackStrips(nullptr, kHiddenName, kPartName);
            updateViews();
            return;
        }
        case kPartName: {
            if (m_partName == nullptr)
                return;
            // While the user types, only the list follows the text. The name is applied on a
            // choice from the list or when the box loses the focus.
            if (code == CMCComboBox::kEditChange) {
                m_partName->SelectString(m_partName->Text());
                return;
            }
            const std::string typed = m_partName->Text().toStdString();
            if (typed == m_track.GetName())
                return;
            ApplyPartName(m_midi.GetOperationRecorder(), m_track, typed);
            // Reaches as far as the program because a template's or another staff's name can
            // change that too. The rows are refreshed whatever ApplyPartName returned, so they
            // show what the model holds.
            RefreshTrackStrips(nullptr, kHiddenName, kProgram);
            updateViews();
            return;
        }
        case kChannel:
        case kPort: {
            // The box that was used supplies one half of the output and the instrument the other,
            // since port and channel are assigned together.
            const int channel = item == kChannel ? static_cast<int>(m_channel->GetItemData(m_channel->GetCurSel()))
                                                 : m_instrument.GetChannel();
            const int port = item == kPort ? static_cast<int>(m_port->GetItemData(m_port->GetCurSel()))
                                           : static_cast<int>(m_instrument.GetPort());
            if (channel == m_instrument.GetChannel() && port == static_cast<int>(m_instrument.GetPort()))
                return;
            const bool wasPercussion = m_instrument.IsPercussion();
            if (devices == nullptr || !devices->AssignInstrument(&m_instrument, port, channel)) {
                // No device manager, or an assignment it refused: the boxes go back to the output
                // the instrument still has.
                Refresh(kChannel, kPort);
                return;
            }
            updateViews();
            RefreshTrackStripsOfTrack(&m_track, &m_instrument, kHiddenName, kTransposition);
            if (wasPercussion != m_instrument.IsPercussion())
                FillPrograms();
            // The moved row's own box shows its new channel too.
            Refresh(kVoiceBox, kTransposition);
            // A solo goes by port and channel, as the mute case below shows, so moving the solo
            // instrument can alter the mute and solo boxes of other rows.
            if (m_instrument.IsSolo())
                RefreshTrackStrips(nullptr, kMute, kSolo);
            return;
        }
        case kLock:
            m_instrument.SetFixedChannel(m_lock->IsChecked());
            // Unlocking one row also clears the document-wide setting, while locking a row does
            // not set it.
            if (!m_lock->IsChecked())
                m_midi.SetFixedChannels(false);
            return;
        case kProgram: {
            const auto program = static_cast<std::uint8_t>(m_program->GetItemData(m_program->GetCurSel()));
            // Recorded as the document's change: through the staff for a staff voice, else in the program
            // changes of the instrument's tracks; undo takes it back.
            if (COperationRecorder* recorder = m_midi.GetOperationRecorder())
                m_instrument.ChangeProgramWithUndo(*recorder, program);
            if (LinkedStaff() == nullptr)
                m_instrument.SetProgram(program);
            // Refresh shows the current program ahead of the instrument's own, so it has to follow
            // the choice.
            m_instrument.SetCurrentProgram(program);
            if (playing) {
                // Notes begun with the old program are ended before the setup with the new one
                // goes out.
                m_instrument.SendAllNotesOff();
                m_instrument.SendSetup();
            }
            RefreshTrackStrips(&m_instrument, kChannel, kProgram);
            updateViews();
            return;
        }
        case kMute: {
            CInstrumentList* list = m_instrument.GetOwner();
            // The box is read before anything else changes, because the refresh at the end
            // overwrites it from the model.
            const bool mute = m_mute->IsChecked();
            if (list != nullptr && list->GetSoloInstrument() != nullptr) {
                // Solo turns into mutes: every used instrument off the solo's output is muted.
                const CMidiInstrument* solo = list->GetSoloInstrument();
                const std::uint32_t soloPort = solo->GetPort();
                const int soloChannel = solo->GetChannel();
                list->SetSoloInstrument(nullptr);
                for (const auto& other : list->Instruments()) {
                    // An instrument on the same port and channel as the solo sounded along with
                    // it, so it gets no mute.
                    const bool onSolo = other->GetPort() == soloPort && other->GetChannel() == soloChannel;
                    if (other->GetUseCount() != 0 && !onSolo)
                        other->SetMute(true);
                }
            }
            // Comes after the loop so that the clicked row has the last word. With the solo on A1
            // and other used rows on A2 and A3, unticking A2 mutes both A2 and A3 above, and this
            // line then frees A2.
            m_instrument.SetMute(mute);
            // During playback the change has to be heard at once: used instruments that are
            // silenced now end their notes, and this row's instrument gets its setup again if it
            // is audible.
            if (playing && list != nullptr) {
                for (const auto& other : list->Instruments()) {
                    if (other->GetUseCount() != 0 && other->IsSilenced()) {
                        other->SendAllNotesOff();
                        other->SendChannelState();
                    }
                }
                if (!m_instrument.IsSilenced())
                    m_instrument.SendSetup();
            }
            RefreshTrackStrips(nullptr, kMute, kSolo);
            return;
        }
        case kSolo:
            m_instrument.SetSolo(m_solo->IsChecked());
            if (playing && m_instrument.GetOwner() != nullptr) {
                // Audible others need their setup only when the solo was taken off, as they may
                // have been silent until now. When a solo is set, those still audible are left
                // alone.
                const bool cleared = !m_solo->IsChecked();
                for (const auto& other : m_instrument.GetOwner()->Instruments()) {
                    // Unused instruments are skipped, and this row's own instrument is dealt with
                    // after the loop.
                    if (other->GetUseCount() == 0 || other.get() == &m_instrument)
                        continue;
                    if (other->IsSilenced()) {
                        other->SendAllNotesOff();
                        other->SendChannelState();
                    } else if (cleared) {
                        other->SendSetup();
                    }
                }
                if (!m_instrument.IsSilenced())
                    m_instrument.SendSetup();
            }
            RefreshTrackStrips(nullptr, kMute, kSolo);
            return;
        case kVolume:
        case kPan:
            OnController(item, code, position);
            return;
        case kTransposition:
            m_instrument.SetTransposition(
                static_cast<std::int32_t>(m_transposition->GetItemData(m_transposition->GetCurSel())));
            // Notes still sounding were started at the old pitch, so they are ended before play
            // goes on with the new transposition.
            if (playing) {
                m_instrument.SendAllNotesOff();
                m_instrument.SendSetup();
            }
            RefreshTrackStrips(&m_instrument, kTransposition, kTransposition);
            return;
        default:
            return;
    }
}

// Handles both bars. The new value first goes to this row's bar and number; if it is to be
// applied, it is recorded while stopped, stored in the instrument, sent while playing, and shown
// in the other rows.
void CTrackStrip::OnController(int item, int code, int position) {
    const bool volume = item == kVolume;
    CMCScrollBar* bar = volume ? m_volume : m_pan;
    QLabel* text = volume ? m_volumeText : m_panText;
    const int current = volume ? m_instrument.GetVolume() : m_instrument.GetPan();
    const int shownBefore = bar->GetScrollPos();
    // A drag starts from the position shown, because the model stays behind until the thumb is let
    // go. Other actions start from the model's value.
    const int value = StepControllerValue(code == CMCScrollBar::kThumbTrack ? shownBefore : current, code, position);
    bar->SetScrollPos(value);
    text->setText(Number(volume ? value : value - 64));
    const bool playing = m_services.isPlaying && m_services.isPlaying();
    // While stopped a drag changes the model only when the thumb is let go; steps apply at once.
    const bool apply = playing || code == CMCScrollBar::kLineBack || code == CMCScrollBar::kLineForward ||
                       code == CMCScrollBar::kThumbPosition || code == 8;
    // A drag while stopped ends here with only the bar and its number moved; kThumbPosition
    // applies the value later.
    if (!apply)
        return;
    // While stopped the change is an edit of the track, which undo takes back; a staff voice keeps its volume and
    // pan in the document, which the same step takes back too.
    COperationRecorder* recorder = m_midi.GetOperationRecorder();
    CStaff* staff = LinkedStaff();
    // The track keeps the value in the controller's coarse byte.
    const int controller = volume ? 7 : 10;
    // A MIDI controller's 14-bit value has its coarse byte in the upper seven bits: 100 becomes
    // 100 * 128 = 12800, with a fine byte of 0.
    const int coarse = (value & 0x7F) << 7;
    if (!playing && staff != nullptr && recorder != nullptr) {
        // Starts from the voice's present mix and replaces one of the two values, so changing the
        // volume keeps the pan and the other way round.
        TVoiceMix mix = TVoiceMix::Of(m_instrument);
        (volume ? mix.volume : mix.pan) = value;
        (volume ? mix.volumeSet : mix.panSet) = true;
        recorder->Begin(kUndoChangeControllerValue);
        m_instrument.SetControllerWithUndo(*recorder, 0, controller, coarse);
        // Compared after the controller change, so the staff operation is recorded only if the
        // instrument does not already hold the wanted mix. It lies inside the same Begin and End,
        // and one undo takes back both.
        if (!(TVoiceMix::Of(m_instrument) == mix))
            RecordOrExecute<COpStaffVoiceMix>(recorder, staff, m_voiceIndex, mix);
        recorder->End();
    } else if (!playing && recorder != nullptr) {
        m_instrument.SetControllerWithUndo(*recorder, 0, controller, coarse);
    }
    // During playback this is the sole change to the model: it can be heard, but no undo step is
    // made.
    if (volume)
        m_instrument.SetVolume(value);
    else
        m_instrument.SetPan(value);
    if (playing)
        m_instrument.SendSetup();
    RefreshTrackStrips(&m_instrument, volume ? kVolume : kPan, volume ? kVolumeText : kPanText);
    // While playing nothing was recorded in the document, so the views are left as they are.
    if (!playing && m_services.updateViews)
        m_services.updateViews();
}

void RefreshTrackStrips(const CMidiInstrument* instrument, int first, int last) {
    // Walks a copy, so the loop's iterators do not depend on the registry staying unchanged while
    // the strips refresh.
    for (CTrackStrip* strip : std::vector<CTrackStrip*>(Registry()))
        if (strip->Instrument().SharesOutput(instrument))
            strip->Refresh(first, last);
}

// Like RefreshTrackStrips, but limited to the rows of one track.
void RefreshTrackStripsOfTrack(const CMidiTrack* track, const CMidiInstrument* instrument, int first, int last) {
    for (CTrackStrip* strip : std::vector<CTrackStrip*>(Registry()))
        if (&strip->Track() == track && strip->Instrument().SharesOutput(instrument))
            strip->Refresh(first, last);
}

// Each pair is the x position and width of one item, and the place in the array is the item's
// number, so the order must match the item numbers. The hidden name takes no room, and the two
// name controls share 64, 110 because a row makes only one of them. The last column ends at 708 +
// 40 = 748; OnInitDialog adds 4 for a total width of 752.
const std::array<CTrackStrip::TColumn, CTrackStrip::kItems>& CTrPlDlg::Columns() {
    // label, box, (hidden name), name, (part name), channel, port, lock, instrument, mute, solo, volume, its value,
    // pan, its value, transposition.
    static const std::array<CTrackStrip::TColumn, CTrackStrip::kItems> columns = {{{4, 30},
                                                                                   {38, 22},
                                                                                   {0, 0},
                                                                                   {64, 110},
                                                                                   {64, 110},
                                                                                   {178, 36},
                                                                                   {218, 30},
                                                                                   {252, 22},
                                                                                   {278, 150},
                                                                                   {432, 22},
                                                                                   {458, 22},
                                                                                   {484, 80},
                                                                                   {566, 26},
                                                                                   {596, 80},
                                                                                   {678, 26},
                                                                                   {708, 40}}};
    return columns;
}

CTrPlDlg::CTrPlDlg(CMidi& midi, const TTrackRowServices& services, QWidget* parent)
    : QScrollArea(parent), m_midi(midi), m_services(services) {
    m_rows = new QWidget;
    setWidget(m_rows);
    // The rows keep the size OnInitDialog gives them, and the area scrolls when it is smaller.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    OnInitDialog();
}

CTrPlDlg::~CTrPlDlg() {
    // The strips go while the controls they point to still exist; the QScrollArea destructor
    // deletes m_rows and the controls afterwards.
    m_strips.clear();
}

// Lays out the rows from top to bottom and then paints the bands behind them. `top` runs on across
// all parts and tracks, and `bands` notes where each track's rows begin and end.
void CTrPlDlg::OnInitDialog() {
    int top = 2;
    bool light = true;
    std::vector<std::pair<int, int>> bands;
    for (int p = 0; p < m_midi.GetPartCount(); ++p) {
        CMidiPart* part = m_midi.GetPart(p);
        for (int t = 0; part && t < part->GetTrackCount(false); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            if (track == nullptr)
                continue;
            std::vector<CMidiInstrument*> instruments;
            const bool linked = m_midi.GetScore() != nullptr;
            CStaff* staff = linked ? track->GetStaff() : nullptr;
            // Maps an instrument to the staff voice its row stands for; it stays empty for a track
            // without a staff.
            std::map<const CMidiInstrument*, int> voices;
            if (staff != nullptr) {
                // A staff's rows are its voices in use, in voice order.
                // A staff that reports no voice in use still plays its first.
                bool anyUsed = false;
                for (int voice = 0; voice < CStaff::kVoiceCount; ++voice)
                    anyUsed = anyUsed || staff->IsVoiceUsed(voice);
                for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
                    const bool used = anyUsed ? staff->IsVoiceUsed(voice) : voice == 0;
                    CMidiInstrument* instrument = used ? staff->GetVoice(voice) : nullptr;
                    // Voices that share an instrument get one row, under the lowest of their
                    // numbers.
                    if (instrument != nullptr && voices.count(instrument) == 0) {
                        voices[instrument] = voice;
                        instruments.push_back(instrument);
                    }
                }
            } else {
                // Without a staff, the rows come from the instruments the track counts as used at
                // least once.
                for (const auto& [instrument, count] : track->GetInstrumentUses())
                    if (instrument != nullptr && count > 0)
                        instruments.push_back(instrument);
            }
            // The sort is stable, so instruments with equal keys keep the order in which they were
            // gathered.
            std::stable_sort(instruments.begin(), instruments.end(), [&](CMidiInstrument* a, CMidiInstrument* b) {
                auto key = [&](const CMidiInstrument* i) {
                    TRowOrderKey k;
                    const auto voice = voices.find(i);
                    k.linked = voice != voices.end();
                    k.voice = k.linked ? voice->second : i->GetVoice();
                    k.port = static_cast<int>(i->GetPort());
                    k.channel = i->GetChannel();
                    return k;
                };
                return RowComesBefore(key(a), key(b));
            });
            const int bandTop = top;
            for (CMidiInstrument* instrument : instruments) {
                auto strip = std::make_unique<CTrackStrip>(m_midi, *track, *instrument, m_services);
                // LinkedStaff needs this index to lead the row's edits to the staff.
                if (const auto voice = voices.find(instrument); voice != voices.end())
                    strip->SetVoiceIndex(voice->second);
                strip->Create(m_rows, top, kRowHeight, Columns());
                m_strips.push_back(std::move(strip));
                // Rows are a quarter of their height apart; a height of 20 would put the next row
                // 25 lower.
                top += kRowHeight + kRowHeight / 4;
            }
            // A track without rows adds no band, which keeps the two shades alternating between
            // the tracks that are visible.
            if (top > bandTop)
                bands.emplace_back(bandTop, top);
        }
    }
    // Rows of one track share a band; bands alternate between two shades of the panel colour.
    m_rows->setAutoFillBackground(true);
    const int width = Columns().back().x + Columns().back().width + 4;
    // Leaves the height of one row even when there is none, so the area and its pixmap are not
    // almost empty.
    m_rows->resize(width, std::max(top, kRowHeight));
    // Made after the resize and of the same size, so the brush covers the area once and does not
    // repeat.
    QPixmap shade(m_rows->size());
    const QColor face = palette().button().color();
    shade.fill(face);
    {
        QPainter painter(&shade);
        for (const auto& [from, to] : bands) {
            painter.fillRect(QRect(0, from - 1, width, to - from), light ? face.lighter(104) : face.darker(103));
            light = !light;
        }
    }
    QPalette bandPalette = m_rows->palette();
    bandPalette.setBrush(QPalette::Window, QBrush(shade));
    m_rows->setPalette(bandPalette);
}

int CTrPlDlg::RowsHeight() const {
    return m_rows->height();
}

// A call that repeats the present state does nothing. When recording ends, the transposition box
// of every row is enabled again.
void CTrPlDlg::SetRecordingState(bool recording) {
    if (recording == m_recording)
        return;
    m_recording = recording;
    if (!recording)
        for (const auto& strip : m_strips)
            strip->EnableTransposition();
}

}  // namespace corv
