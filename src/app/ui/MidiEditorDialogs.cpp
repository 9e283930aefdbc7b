/*
 * Runs the MIDI dialogs for play range, selection, time signature with key and tempo, track,
 * velocity with duration, and Paste Special. DoDataExchange moves data between the controls and
 * the values a dialog holds, in the direction the exchange asks for. Number edits are guarded by a
 * CNumberEditCheck, which judges the text as it is typed and, where a leave function is given,
 * again when the focus goes. Paired bars and spins change the held value first and then rewrite
 * the edit, telling its check about the new text.
 */
#include "app/ui/MidiEditorDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/shell/MidiViewGeometry.h"
#include "app/ui/MidiParamEditors.h"
#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"

namespace corv {

namespace {

// Converts through UTF-8, as Q does in the other direction, so non-ASCII text survives the trip.
std::string TextOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The edit's number as the scroll bar shows it.
void LinkBar(QScrollBar* bar, QLineEdit* edit, CNumberEditCheck* check, std::function<void(int)> store) {
    // A bar move updates the stored value, the text the check falls back on and the text on show:
    // moving to 120 hands 120 to `store` and shows "120". valueChanged also fires when code moves
    // the bar, so a leave handler that sets the bar runs this too. With the edit as context
    // object, the connection ends when the edit is destroyed.
    QObject::connect(bar, &QScrollBar::valueChanged, edit, [bar, edit, check, store](int value) {
        store(value);
        (void)bar;
        const std::string text = std::to_string(value);
        check->SetText(text);
        edit->setText(Q(text));
    });
}

}  // namespace

// Number edits.

CNumberEditCheck::CNumberEditCheck(QLineEdit* edit, std::function<bool(const std::string&)> acceptable,
                                   std::function<std::optional<std::string>(const std::string&)> leave)
    : QObject(edit),
      m_edit(edit),
      m_acceptable(std::move(acceptable)),
      m_leave(std::move(leave)),
      m_accepted(edit->text()) {
    // textEdited reports the user's edits only, so a setText from code does not come back through
    // Edited. The check is a child of its edit and is deleted with it, which is why callers can
    // create one without keeping the pointer.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { Edited(text); });
    edit->installEventFilter(this);
}

// Tells the check about text that code has put in the edit, since textEdited does not report it.
// The edit itself is not touched here.
void CNumberEditCheck::SetText(const std::string& text) {
    m_accepted = Q(text);
}

// Undoes a refused edit as a whole. With a digits-only rule and "12" accepted, typing x gives
// "12x"; the edit goes back to "12", beeps and selects it all, so the next key replaces it.
// Without an acceptance function every text passes.
void CNumberEditCheck::Edited(const QString& text) {
    if (!m_acceptable || m_acceptable(text.toStdString())) {
        m_accepted = text;
        return;
    }
    m_edit->setText(m_accepted);
    ++m_beeps;
    QApplication::beep();
    m_edit->selectAll();
}

bool CNumberEditCheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        // The queued call is bound to the edit, so it is dropped if the edit is destroyed before
        // the event loop gets to it.
        if (event->type() == QEvent::FocusIn) {
            // After the default handling, which would place the cursor.
            QMetaObject::invokeMethod(
                m_edit, [edit = m_edit] { edit->selectAll(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::FocusOut && m_leave) {
            // The leave function may store the value and answer with its normal form, which
            // becomes both the shown and the accepted text. No answer means refusal, and the last
            // accepted text is put back.
            if (const std::optional<std::string> text = m_leave(TextOf(m_edit))) {
                m_edit->setText(Q(*text));
                m_accepted = Q(*text);
            } else {
                m_edit->setText(m_accepted);
            }
        }
    }
    // The base filter returns false, so the edit still gets its focus events and handles them in
    // the usual way.
    return QObject::eventFilter(watched, event);
}

// Uses a scroll bar as a pair of arrows that holds no value of its own: `step` gets true for up
// and false for down, and the caller keeps the number. The parent is also the connection's
// context, so `step` may refer to it.
QScrollBar* MakeSpin(QWidget* parent, std::function<void(bool up)> step) {
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setRange(-1, 1);
    bar->setValue(0);
    QObject::connect(bar, &QScrollBar::actionTriggered, parent, [bar, step = std::move(step)](int action) {
        // On a vertical bar the upper arrow subtracts, so the "Sub" actions mean up. Other
        // actions, such as dragging the slider, are neither and call nothing.
        const bool up = action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub;
        const bool down =
            action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd;
        // actionTriggered comes after the slider position has moved but before the bar takes it
        // over as its value. Putting the position back to 0 here keeps the value at 0, with room
        // to move either way next time.
        bar->setSliderPosition(0);
        if (up || down)
            step(up);
    });
    return bar;
}

QScrollBar* MakePairedScrollBar(int minimum, int maximum, int value, QWidget* parent) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    // The range has to come before the value, because the bar clamps to the range it has. A new
    // bar runs from 0 to 99, so a value of 100 set first would end as 99.
    bar->setRange(minimum, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setValue(value);
    return bar;
}

// Negative counts are flats and positive ones sharps, with the singular for one: -3 gives "3
// flats", 1 gives "1 sharp".
std::string KeySignatureName(int accidentals) {
    if (accidentals == 0)
        return "No accidentals";
    if (accidentals < 0)
        return std::to_string(-accidentals) + (accidentals == -1 ? " flat" : " flats");
    return std::to_string(accidentals) + (accidentals == 1 ? " sharp" : " sharps");
}

// Only arranges controls the caller has made; filling them and reading them stays with the caller.
// The two mode buttons share one row.
void AddTimeAndKeyRows(QFormLayout& layout, QComboBox* numerator, QComboBox* denominator, QComboBox* key,
                       QRadioButton* major, QRadioButton* minor) {
    layout.addRow(QStringLiteral("Beats"), numerator);
    layout.addRow(QStringLiteral("Beat unit"), denominator);
    layout.addRow(QStringLiteral("Key"), key);
    auto* modes = new QHBoxLayout;
    modes->addWidget(major);
    modes->addWidget(minor);
    layout.addRow(modes);
}

// `values` is captured by reference in both the leave function and the bar's handler, so it must
// live as long as these can run. CMidiSystemDialog passes its own member, not the constructor's
// argument.
CNumberEditCheck* MakeTempoCheck(QLineEdit* edit, QScrollBar* bar, TMidiSystemValues& values) {
    auto* check = new CNumberEditCheck(edit, IsAcceptableCountText,
                                       [&values, bar](const std::string& text) -> std::optional<std::string> {
                                           if (!values.LeaveTempo(text))
                                               return std::nullopt;
                                           // The range is renewed before the value is set, since
                                           // the bar clamps. If the bar still ended at 200,
                                           // setting 260 would move it to 200 at most, and the
                                           // linked handler would then store 200 as the tempo.
                                           bar->setRange(values.tempoMin, values.tempoMax);
                                           bar->setValue(values.tempo);
                                           return std::to_string(values.tempo);
                                       });
    LinkBar(bar, edit, check, [&values](int value) { values.tempo = value; });
    return check;
}

// Play range.

CMidiPlayRangeDialog::CMidiPlayRangeDialog(const TMidiPlayRange& range, QWidget* parent)
    : CDialog(parent),
      m_range(range),
      m_fromEdit(new CEdit(this)),
      m_toEdit(new CEdit(this)),
      m_loop(new QCheckBox(QStringLiteral("&Loop"), this)) {
    setWindowTitle(QStringLiteral("Set MIDI Play Range"));
    auto* layout = new QFormLayout(this);
    auto* fromRow = new QHBoxLayout;
    auto* first = new QPushButton(QStringLiteral("|<"), this);
    fromRow->addWidget(m_fromEdit);
    fromRow->addWidget(first);
    auto* toRow = new QHBoxLayout;
    auto* last = new QPushButton(QStringLiteral(">|"), this);
    toRow->addWidget(m_toEdit);
    toRow->addWidget(last);
    layout->addRow(QStringLiteral("&From"), fromRow);
    layout->addRow(QStringLiteral("&to"), toRow);
    layout->addRow(m_loop);
    connect(first, &QPushButton::clicked, this, [this] { m_fromEdit->setText(QString::number(m_range.minimum)); });
    connect(last, &QPushButton::clicked, this, [this] { m_toEdit->setText(QString::number(m_range.maximum)); });
    // These checks get no leave function, so leaving an edit changes nothing; whether the numbers
    // form a valid range is decided in DoDataExchange. An empty text contains no wrong character
    // and passes.
    for (QLineEdit* edit : {m_fromEdit, m_toEdit})
        new CNumberEditCheck(
            edit, [](const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; });
    AddOkCancelRow(*layout);
}

void CMidiPlayRangeDialog::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        m_fromEdit->setText(QString::number(m_range.from));
        m_toEdit->setText(QString::number(m_range.to));
        m_loop->setChecked(m_range.loop);
        return;
    }
    // Works on a copy, which also carries the limits over, so a range that IsValid refuses leaves
    // m_range as it was.
    TMidiPlayRange typed = m_range;
    // toInt gives 0 for an empty text and for a number too large for an int; IsValid then judges
    // that 0 like a typed one.
    typed.from = m_fromEdit->text().toInt();
    typed.to = m_toEdit->text().toInt();
    typed.loop = m_loop->isChecked();
    if (!typed.IsValid()) {
        exchange.Fail();
        return;
    }
    m_range = typed;
}

// Selection.

CMidiSelectionDialog::CMidiSelectionDialog(CMidi& midi, std::int32_t snapStep, bool voices, QWidget* parent)
    : CDialog(parent),
      m_values(midi, snapStep),
      m_fromEdit(new CEdit(this)),
      m_toEdit(new CEdit(this)),
      m_fromBar(new QScrollBar(Qt::Vertical, this)),
      m_toBar(new QScrollBar(Qt::Vertical, this)),
      m_tracks(new CListBox(this)),
      m_whole(new QCheckBox(QStringLiteral("Whole time range"), this)),
      m_allTracks(new QCheckBox(QStringLiteral("All tracks"), this)),
      m_allChannels(new QCheckBox(voices ? QStringLiteral("All voices") : QStringLiteral("All channels"), this)),
      m_channels(new CColorListBox(this)) {
    setWindowTitle(QStringLiteral("Select"));
    auto* layout = new QFormLayout(this);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(m_fromEdit);
    fromRow->addWidget(m_fromBar);
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(m_toEdit);
    toRow->addWidget(m_toBar);
    layout->addRow(QStringLiteral("From"), fromRow);
    layout->addRow(QStringLiteral("To"), toRow);
    layout->addRow(m_whole);
    layout->addRow(m_tracks);
    layout->addRow(m_allTracks);
    layout->addRow(m_allChannels);
    layout->addRow(m_channels);
    m_tracks->SetMultipleSelection(true);
    m_channels->SetMultipleSelection(true);
    const bool several = midi.GetPartCount() > 1;
    // Each track's value is its place in the dialog's list of tracks.
    for (std::size_t i = 0; i < m_values.Tracks().size(); ++i)
        m_tracks->AddString(m_values.Tracks()[i]->GetCaption(!several), static_cast<std::uint32_t>(i));
    // Voices are numbered 1 to 4 and channels 1 to 16 on show, while the colour and the list index
    // count from 0: the entry for channel 10 is at index 9.
    for (int i = 1; i <= (voices ? 4 : 16); ++i)
        static_cast<CColorListBox*>(m_channels)
            ->AddItem(MidiChannelColor(i - 1), QString::asprintf(" %2d", i).toStdString());
    // The bars step by the snap grid: the arrows say up or down, the value itself is not used.
    for (QScrollBar* bar : {m_fromBar, m_toBar}) {
        bar->setRange(-1, 1);
        bar->setValue(0);
    }
    // One handler serves both bars, with `from` choosing the end of the selection that moves. It
    // does what MakeSpin does, but ignores other actions before touching the slider.
    auto stepper = [this](QScrollBar* bar, bool from) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, from](int action) {
            const bool up =
                action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub;
            const bool down =
                action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd;
            if (!up && !down)
                return;
            if (from)
                m_values.StepFrom(up);
            else
                m_values.StepTo(up);
            // Set back before the bar adopts the new position, so it rests at 0 and can step
            // either way again.
            bar->setSliderPosition(0);
            Show();
        });
    };
    stepper(m_fromBar, true);
    stepper(m_toBar, false);
    // An empty text is accepted without calling TypeFrom, so the user can clear the edit and type
    // anew. On leaving, the result of LeaveFrom is not examined: the edit gets the position
    // m_values now holds, in its normal form, whatever was typed. Show runs in between because the
    // other controls may depend on the new position.
    m_fromCheck = new CNumberEditCheck(
        m_fromEdit, [this](const std::string& text) { return text.empty() || m_values.TypeFrom(text); },
        [this](const std::string& text) -> std::optional<std::string> {
            m_values.LeaveFrom(text);
            Show();
            return m_values.FormatPosition(m_values.From());
        });
    m_toCheck = new CNumberEditCheck(
        m_toEdit, [this](const std::string& text) { return text.empty() || m_values.TypeTo(text); },
        [this](const std::string& text) -> std::optional<std::string> {
            m_values.LeaveTo(text);
            Show();
            return m_values.FormatPosition(m_values.To());
        });
    // clicked, unlike toggled, is not sent by setChecked, so these three boxes need no m_showing
    // guard when Show sets them.
    connect(m_whole, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.ClickWholeRange(checked);
        Show();
    });
    connect(m_allTracks, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.ClickAllTracks(checked);
        Show();
    });
    connect(m_allChannels, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.ClickAllChannels(checked);
        Show();
    });
    // SetSel in Show can raise this signal as well. Without the m_showing test, a half-refreshed
    // list would be read back into m_values and Show would be entered again.
    connect(m_tracks, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_showing)
            return;
        // Passes on only the tracks whose state differs from m_values, so a click on one track
        // makes no calls for those left unchanged.
        for (int i = 0; i < m_tracks->count(); ++i)
            if (m_tracks->GetSel(i) != m_values.TrackSelected()[static_cast<std::size_t>(i)])
                m_values.SetTrackSelected(static_cast<int>(m_tracks->GetItemData(i)), m_tracks->GetSel(i));
        Show();
    });
    connect(m_channels, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_showing)
            return;
        for (int i = 0; i < m_channels->count(); ++i)
            m_values.SetChannelSelected(i, m_channels->GetSel(i));
        Show();
    });
    AddOkCancelRow(*layout);
    // Show writes to m_fromCheck and m_toCheck, so it can run only after both have been created.
    Show();
}

// Brings every control in line with m_values; the handlers above change m_values and then call
// this instead of setting other controls themselves. m_showing is raised for the whole refresh so
// that the list handlers ignore the changes made here.
void CMidiSelectionDialog::Show() {
    m_showing = true;
    const std::string from = m_values.FormatPosition(m_values.From());
    const std::string to = m_values.FormatPosition(m_values.To());
    // An edit with the focus is left alone, so a refresh does not overwrite what is being typed.
    // Otherwise the text and the check's accepted text are set together.
    if (!m_fromEdit->hasFocus()) {
        m_fromEdit->setText(Q(from));
        m_fromCheck->SetText(from);
    }
    if (!m_toEdit->hasFocus()) {
        m_toEdit->setText(Q(to));
        m_toCheck->SetText(to);
    }
    m_whole->setChecked(m_values.WholeRange());
    m_allTracks->setChecked(m_values.AllTracks());
    m_allChannels->setChecked(m_values.AllChannels());
    // The list and TrackSelected share their indexes, so the two must have the same length.
    for (int i = 0; i < m_tracks->count(); ++i)
        m_tracks->SetSel(i, m_values.TrackSelected()[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m_channels->count(); ++i)
        m_channels->SetSel(i, m_values.ChannelSelected()[static_cast<std::size_t>(i)]);
    m_channels->setVisible(!m_values.AllChannels());
    m_showing = false;
}

// The handlers pass changes to m_values as they happen, so saving reads no control and only
// applies what is held.
void CMidiSelectionDialog::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving())
        m_values.Apply();
    else
        Show();
}

// System.

CMidiSystemDialog::CMidiSystemDialog(const TMidiSystemValues& values, QWidget* parent)
    : CDialog(parent),
      m_values(values),
      m_numerator(new CComboBox(this)),
      m_denominator(new CComboBox(this)),
      m_key(new CComboBox(this)),
      m_major(new QRadioButton(QStringLiteral("Major"), this)),
      m_minor(new QRadioButton(QStringLiteral("Minor"), this)),
      m_tempoEdit(new CEdit(this)),
      m_tempoBar(MakePairedScrollBar(values.tempoMin, values.tempoMax, values.tempo, this)) {
    setWindowTitle(QStringLiteral("Time Signature, Key and Tempo"));
    for (int n = 1; n <= 32; ++n)
        m_numerator->AddString(std::to_string(n), static_cast<std::uint32_t>(n));
    // Doubling gives 1, 2, 4, 8, 16, 32 and 64, so the index is the power of two: index 2 is a
    // beat unit of 4.
    for (int d = 1; d <= 64; d *= 2)
        m_denominator->AddString(std::to_string(d), static_cast<std::uint32_t>(d));
    // The index is the number of accidentals plus 7: index 0 is "7 flats", 7 is "No accidentals"
    // and 14 is "7 sharps". The entry's data is unsigned, so flats are stored wrapped and need a
    // cast back to a signed 32-bit number.
    for (int i = 0; i <= 14; ++i) {
        const int accidentals = i - 7;
        m_key->AddString(KeySignatureName(accidentals), static_cast<std::uint32_t>(accidentals));
    }
    auto* layout = new QFormLayout(this);
    AddTimeAndKeyRows(*layout, m_numerator, m_denominator, m_key, m_major, m_minor);
    layout->addRow(QStringLiteral("Tempo"), m_tempoEdit);
    layout->addRow(m_tempoBar);
    // Needs the edit and the bar to exist already, and ties both to m_values, which DoDataExchange
    // reads and writes.
    m_tempoCheck = MakeTempoCheck(m_tempoEdit, m_tempoBar, m_values);
    AddOkCancelRow(*layout);
}

void CMidiSystemDialog::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        m_numerator->SetCurSel(m_values.numeratorIndex);
        m_denominator->SetCurSel(m_values.denominatorIndex);
        m_key->SetCurSel(m_values.keyIndex);
        (m_values.mode == 0 ? m_major : m_minor)->setChecked(true);
        m_tempoEdit->setText(QString::number(m_values.tempo));
        // Gives the check the same text, because it took its first accepted text from the edit
        // before this one was set.
        m_tempoCheck->SetText(std::to_string(m_values.tempo));
        return;
    }
    // A negative index, as for a list with no selection, becomes the first entry.
    m_values.numeratorIndex = std::max(0, m_numerator->GetCurSel());
    m_values.denominatorIndex = std::max(0, m_denominator->GetCurSel());
    m_values.keyIndex = std::max(0, m_key->GetCurSel());
    // Looking at one button is enough: radio buttons with the same parent exclude each other.
    m_values.mode = m_minor->isChecked() ? 1 : 0;
    // LeaveTempo takes in a text that is still being edited. A refused text fails the exchange
    // only if the held tempo is not positive; otherwise saving goes on with that tempo.
    if (!m_values.LeaveTempo(TextOf(m_tempoEdit)) && m_values.tempo <= 0)
        exchange.Fail();
}

// Track.

CMidiTrackDialog::CMidiTrackDialog(CMidiTrack& track, QWidget* parent)
    : CDialog(parent),
      m_name(track.GetName()),
      m_nameEdit(new CEdit(this)),
      m_newTrackButton(new QPushButton(QStringLiteral("New Track"), this)),
      m_pianoRoll(new QPushButton(QStringLiteral("Piano Roll"), this)) {
    setWindowTitle(QStringLiteral("Track"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Name"), m_nameEdit);
    // The name of an existing track is its staff's or the file's; the edit names a new track.
    layout->addRow(m_newTrackButton);
    layout->addRow(m_pianoRoll);
    const TMidiTrackButtons buttons = MidiTrackDialogButtons(track);
    m_newTrackButton->setEnabled(buttons.newTrack);
    m_pianoRoll->setEnabled(buttons.pianoRoll);
    // No piano-roll view exists: the button closes the dialog as OK does.
    connect(m_pianoRoll, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_newTrackButton, &QPushButton::clicked, this, [this] {
        // The flag is set before accept, so that it already holds when the dialog finishes. It
        // tells this ending apart from OK and from the piano-roll button, which accept without it.
        m_newTrack = true;
        accept();
    });
    AddOkCancelRow(*layout);
}

// One call serves loading and saving, with m_name on the other side; nothing is set on the track
// here.
void CMidiTrackDialog::DoDataExchange(CDataExchange& exchange) {
    exchange.Text(m_nameEdit, m_name);
}

// Velocity and duration.

CMidiVelocityDurationDialog::CMidiVelocityDurationDialog(QWidget* parent)
    : CDialog(parent),
      m_velocityEdit(new CEdit(this)),
      m_durationEdit(new CEdit(this)),
      m_velocityBar(MakePairedScrollBar(0, 200, 100, this)),
      m_durationBar(MakePairedScrollBar(0, 200, 100, this)) {
    setWindowTitle(QStringLiteral("Velocity and Duration"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Velocity %"), m_velocityEdit);
    layout->addRow(m_velocityBar);
    layout->addRow(QStringLiteral("Duration %"), m_durationEdit);
    layout->addRow(m_durationBar);
    // Builds the leave function for either edit, so velocity and duration follow the same steps.
    // The inner lambda copies the bar pointer and the flag, since it outlives this call.
    auto leave = [this](QScrollBar* bar, bool velocity) {
        return [this, bar, velocity](const std::string& text) -> std::optional<std::string> {
            const bool ok = velocity ? m_values.LeaveVelocity(text) : m_values.LeaveDuration(text);
            if (!ok)
                return std::nullopt;
            const int value = velocity ? m_values.velocityPercent : m_values.durationPercent;
            // The maximum goes first, because the bar would clamp a value above its old one and
            // the linked handler would store the clamped number.
            bar->setMaximum(velocity ? m_values.velocityMax : m_values.durationMax);
            bar->setValue(value);
            return std::to_string(value);
        };
    };
    m_velocityCheck = new CNumberEditCheck(m_velocityEdit, IsAcceptableCountText, leave(m_velocityBar, true));
    m_durationCheck = new CNumberEditCheck(m_durationEdit, IsAcceptableCountText, leave(m_durationBar, false));
    // 0 on a bar is stored as 1.
    LinkBar(m_velocityBar, m_velocityEdit, m_velocityCheck,
            [this](int value) { m_values.velocityPercent = std::max(1, value); });
    LinkBar(m_durationBar, m_durationEdit, m_durationCheck,
            [this](int value) { m_values.durationPercent = std::max(1, value); });
    AddOkCancelRow(*layout);
}

// Saving has no way to fail here: the results of the two Leave calls are not examined, so a
// refused text does not hold up the dialog.
void CMidiVelocityDurationDialog::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        m_velocityEdit->setText(QString::number(m_values.velocityPercent));
        m_durationEdit->setText(QString::number(m_values.durationPercent));
        m_velocityCheck->SetText(std::to_string(m_values.velocityPercent));
        m_durationCheck->SetText(std::to_string(m_values.durationPercent));
        return;
    }
    // A text typed and not yet left counts as left.
    m_values.LeaveVelocity(TextOf(m_velocityEdit));
    m_values.LeaveDuration(TextOf(m_durationEdit));
}

}  // namespace corv

namespace corv {

// Paste Special.

CMidiPasteDialog::CMidiPasteDialog(const CMidiPart& part, std::int32_t position, int track, std::int32_t snapStep,
                                   QWidget* parent)
    : CDialog(parent),
      m_values(part, position, track, snapStep),
      m_countEdit(new CEdit(this)),
      m_countSpin(MakeSpin(this,
                           [this](bool up) {
                               // Runs only when an arrow is used, by which time the constructor
                               // has created m_countCheck, which ShowCount needs. The position
                               // spin relies on m_positionCheck in the same way.
                               m_values.StepCount(up);
                               ShowCount();
                           })),
      m_positionEdit(new CEdit(this)),
      m_positionSpin(MakeSpin(this,
                              [this](bool up) {
                                  m_values.StepPosition(up);
                                  ShowPosition();
                              })),
      m_modes(new QButtonGroup(this)),
      m_options(new QButtonGroup(this)),
      m_track(new CComboBox(this)) {
    setWindowTitle(QStringLiteral("Paste Special"));
    auto* layout = new QFormLayout(this);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(m_countEdit);
    countRow->addWidget(m_countSpin);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(m_positionEdit);
    positionRow->addWidget(m_positionSpin);
    layout->addRow(QStringLiteral("&Repeat"), countRow);
    layout->addRow(QStringLiteral("&At"), positionRow);
    const char* modes[] = {"&Merge with what is there", "Re&place what is there", "&Insert, moving what follows",
                           "Onto &new tracks"};
    // The loop index becomes the button's id and is what SetMode receives, so the order of the
    // texts fixes the meaning of each mode: 2 is the inserting one.
    for (int mode = 0; mode < 4; ++mode) {
        auto* radio = new QRadioButton(QString::fromUtf8(modes[mode]), this);
        m_modes->addButton(radio, mode);
        layout->addRow(radio);
    }
    const char* options[] = {"&From this track on", "All onto &one track"};
    // These buttons have the same parent as the modes; a group of their own keeps the two choices
    // from excluding each other.
    for (int option = 0; option < 2; ++option) {
        auto* radio = new QRadioButton(QString::fromUtf8(options[option]), this);
        m_options->addButton(radio, option);
        layout->addRow(radio);
    }
    for (const std::string& caption : m_values.TrackCaptions())
        m_track->AddString(caption);
    layout->addRow(QStringLiteral("&Track"), m_track);
    // idClicked comes from the user's clicks only, so checking a button in DoDataExchange does not
    // call back into m_values.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) { m_values.SetMode(mode); });
    connect(m_options, &QButtonGroup::idClicked, this, [this](int option) { m_values.SetOption(option); });
    // Connected after the list is filled, so an index change caused by adding entries does not
    // replace the track m_values was built with.
    connect(m_track, &QComboBox::currentIndexChanged, this, [this](int index) { m_values.SetTrack(index); });
    m_countCheck = new CNumberEditCheck(m_countEdit, CMidiPasteValues::IsAcceptableCount,
                                        [this](const std::string& text) -> std::optional<std::string> {
                                            if (!m_values.LeaveCount(text))
                                                return std::nullopt;
                                            return std::to_string(m_values.Count());
                                        });
    // Unlike the selection dialog, this passes an empty text to the values as well, and
    // TypePosition decides whether it may stand.
    m_positionCheck = new CNumberEditCheck(
        m_positionEdit, [this](const std::string& text) { return m_values.TypePosition(text); },
        [this](const std::string& text) -> std::optional<std::string> {
            if (!m_values.LeavePosition(text))
                return std::nullopt;
            return m_values.PositionText();
        });
    AddOkCancelRow(*layout);
}

// Disabling the controls alone would not be enough: saving reads the option and the track without
// looking at whether they are enabled, so m_values is told too.
void CMidiPasteDialog::SetTrackChoice(bool available) {
    m_values.SetTrackChoice(available);
    for (QAbstractButton* button : m_options->buttons())
        button->setEnabled(available);
    m_track->setEnabled(available);
}

// Sets the check's accepted text along with the edit; otherwise a refused key after a spin step
// would bring back the count from before the step.
void CMidiPasteDialog::ShowCount() {
    const std::string text = std::to_string(m_values.Count());
    m_countEdit->setText(Q(text));
    m_countCheck->SetText(text);
}

void CMidiPasteDialog::ShowPosition() {
    const std::string text = m_values.PositionText();
    m_positionEdit->setText(Q(text));
    m_positionCheck->SetText(text);
}

void CMidiPasteDialog::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        ShowCount();
        ShowPosition();
        // button() returns null for an unknown id, so Mode must lie in 0 to 3 here, and Option in
        // 0 to 1.
        m_modes->button(m_values.Mode())->setChecked(true);
        m_options->button(m_values.Option())->setChecked(true);
        m_track->SetCurSel(m_values.Track());
        return;
    }
    // Texts typed and not yet left count as left; a refused one keeps the value shown before.
    m_values.LeaveCount(TextOf(m_countEdit));
    m_values.LeavePosition(TextOf(m_positionEdit));
    // checkedId is -1 when no button is checked; the held mode then stays, and the option and
    // track are treated alike.
    if (const int mode = m_modes->checkedId(); mode >= 0)
        m_values.SetMode(mode);
    if (const int option = m_options->checkedId(); option >= 0)
        m_values.SetOption(option);
    if (m_track->GetCurSel() >= 0)
        m_values.SetTrack(m_track->GetCurSel());
}

}  // namespace corv
