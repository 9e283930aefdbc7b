#pragma once
// One editable cell of the MIDI event list: the value of one column of one event, created by the event for
// the column (CMidiTrackEvent::CreateParam), shown as text, edited as text or by picking an item of its list,
// and applied back to the event as an undoable edit (the event's ApplyParam), after which it reads the event
// again. A parameter holds no undo state, does not own its event and must not outlive it; its user deletes it.
//
// The family: plain numbers, numbers within bounds (optionally shown as percent of the range), and the bounded
// kinds with a pick list of their own (pitch, channel or voice, program, key signature, major/minor,
// time-signature numerator and denominator); texts and hexadecimal byte strings. Times and durations are in
// CMidiTimeParam.h. The in-place editor controls belong to the MIDI editor; a parameter gives them their text,
// their accepted characters and their list items, and takes back the edited text or the picked item.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class CMidiTrackEvent;
class COperationRecorder;

// The program property (read through the MIDI model's document) that shows velocities as percent of their
// range while it is 0; velocity columns pass it as their display property.
constexpr std::int32_t kPropertyVelocityDisplay = 1283;

class CMidiParam {
public:
    CMidiParam(CMidiTrackEvent* event, int column, std::string label);
    virtual ~CMidiParam() = default;
    CMidiParam(const CMidiParam&) = delete;
    CMidiParam& operator=(const CMidiParam&) = delete;

    CMidiTrackEvent* GetEvent() const { return m_event; }
    int GetColumn() const { return m_column; }
    const std::string& GetLabel() const { return m_label; }
    // 1 notated times (as constructed), 0 performed ones; set it before Refresh.
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }

    // The characters an edit field takes; empty for any.
    virtual std::string GetValidChars() const { return {}; }
    virtual std::string GetText() const { return {}; }
    virtual bool IsValidText(const std::string& text) const = 0;
    // Parses and stores; false, with the value unchanged, for a text the parameter cannot take.
    virtual bool SetText(const std::string& text) = 0;
    virtual bool IsModified() const { return true; }

    // The items of the parameter's pick list, top to bottom; empty for a parameter edited as text.
    virtual std::vector<std::string> GetListItems() const { return {}; }
    // The item that shows the current value; -1 when none does.
    virtual int GetListSelection() const { return -1; }
    // Takes the value of a picked item; false for a parameter without a list or an index outside it.
    virtual bool ReadListSelection(int /*index*/) { return false; }

    // The event applies the parameter as one undoable edit, then the parameter reads the event again. False
    // without an event, when nothing was changed, or when the event refused the change.
    bool Apply(COperationRecorder* recorder);
    // Reads the value from the event (its column text in the mode, or the value itself for the kinds that
    // read the event directly).
    virtual void Refresh();

private:
    CMidiTrackEvent* m_event;  // not owned
    int m_column;
    std::string m_label;
    int m_mode = 1;
};

class CMidiNumericParam : public CMidiParam {
public:
    CMidiNumericParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t value, int radix = 10);

    std::int32_t GetValue() const { return m_value; }
    std::int32_t GetInitialValue() const { return m_initial; }
    virtual bool IsInRange(std::int32_t /*value*/) const { return true; }
    virtual void SetValue(std::int32_t value) { m_value = value; }

    std::string GetValidChars() const override;
    std::string GetText() const override;
    // A text whose leading number is not 0, or that is consumed whole (so "" and "0" are valid, "x1" not).
    bool IsValidText(const std::string& text) const override;
    // The leading number; characters after it are ignored. False when it reads 0 and is followed by anything
    // but white space.
    bool SetText(const std::string& text) override;
    bool IsModified() const override { return m_value != m_initial; }
    bool ReadListSelection(int index) override;
    void Refresh() override;

    int GetRadix() const { return m_radix; }

protected:
    void TakeAsInitial() { m_initial = m_value; }
    void SetValueAndInitial(std::int32_t value) {
        SetValue(value);
        m_initial = m_value;
    }

private:
    std::int32_t m_value;
    std::int32_t m_initial;
    int m_radix;
};

class CMidiNumericBoundParam : public CMidiNumericParam {
public:
    // With a display property, the value shows as percent of the range while that program property is 0.
    CMidiNumericBoundParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, std::int32_t displayProperty = 0);

    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }
    bool IsInRange(std::int32_t value) const override { return value >= m_minimum && value <= m_maximum; }
    // Clamped into the bounds.
    void SetValue(std::int32_t value) override;

    std::string GetText() const override;
    bool SetText(const std::string& text) override;
    // The item at the index stands for minimum + index.
    bool ReadListSelection(int index) override;

protected:
    bool ShowsPercent() const;

private:
    std::int32_t m_minimum;
    std::int32_t m_maximum;
    std::int32_t m_displayProperty;
};

// A key 0..127; the list names the keys from 127 down to 0. A note refreshes from its key.
class CMidiPitchParam : public CMidiNumericBoundParam {
public:
    CMidiPitchParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t key);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return 127 - GetValue(); }
    bool ReadListSelection(int index) override;
    void Refresh() override;
};

// The channel (0..15) of a channel event, or the voice (0..3) when its track is a staff's track.
class CMidiChannelParam : public CMidiNumericBoundParam {
public:
    CMidiChannelParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t channel);
    bool ShowsVoices() const { return m_voices; }
    // " 1" .. "16" (or " 1" .. " 4"): the value plus one.
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue(); }
    void Refresh() override;

private:
    bool m_voices;
};

// A program 0..127, listed by the names of the model's instrument naming scheme.
class CMidiInstrumentParam : public CMidiNumericBoundParam {
public:
    CMidiInstrumentParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t program);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() - GetMinimum(); }
    void Refresh() override;
};

// Accidentals of a key signature, -7 (flats) .. 7 (sharps): "3 b", "C", "2 #".
class CMidiKeySignatureParam : public CMidiNumericBoundParam {
public:
    CMidiKeySignatureParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t key);
    std::string GetText() const override;
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() + 7; }
    void Refresh() override;
};

// 0 major, 1 minor, shown by their names.
class CMidiTonalityParam : public CMidiNumericBoundParam {
public:
    CMidiTonalityParam(CMidiTrackEvent* event, int column, std::string label, std::int32_t mode);
    std::string GetText() const override;
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue(); }
    void Refresh() override;
};

// The numerator of a time signature, 1..32.
class CMidiMetrumNumerator : public CMidiNumericBoundParam {
public:
    CMidiMetrumNumerator(CMidiTrackEvent* event, int column, std::string label, std::int32_t numerator);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override { return GetValue() - 1; }
    void Refresh() override;
};

// The denominator of a time signature, a power of two 1..64; the list holds the seven powers.
class CMidiMetrumDenominator : public CMidiNumericBoundParam {
public:
    CMidiMetrumDenominator(CMidiTrackEvent* event, int column, std::string label, std::int32_t denominator);
    std::vector<std::string> GetListItems() const override;
    int GetListSelection() const override;
    // The item at the index stands for 2 to the power of the index.
    bool ReadListSelection(int index) override;
    void Refresh() override;
};

// A text, cut to the maximum length when that is not negative.
class CMidiStringParam : public CMidiParam {
public:
    CMidiStringParam(CMidiTrackEvent* event, int column, std::string label, std::string text, int maximumLength = -1);

    std::string GetText() const override { return m_text; }
    bool IsValidText(const std::string& /*text*/) const override { return true; }
    bool SetText(const std::string& text) override;
    bool IsModified() const override { return m_text != m_initial; }
    void Refresh() override;

private:
    std::string m_text;
    std::string m_initial;
    int m_maximumLength;
};

// Data bytes shown as two upper-case hexadecimal digits and a space each.
class CMidiHexDataParam : public CMidiParam {
public:
    CMidiHexDataParam(CMidiTrackEvent* event, int column, std::string label, std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }
    std::string GetValidChars() const override { return "0123456789ABCDEF "; }
    std::string GetText() const override;
    bool IsValidText(const std::string& text) const override;
    // Tokens between white space, each giving the low byte of its value (its last two digits).
    bool SetText(const std::string& text) override;
    bool IsModified() const override { return m_bytes != m_initial; }
    void Refresh() override;

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_initial;
};

}  // namespace corv
