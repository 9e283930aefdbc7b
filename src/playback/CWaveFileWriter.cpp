/*
 * Takes PCM from the playing thread to a file through two lists of blocks, so that the playing
 * thread copies memory but does no file work. AllocateBlocks stocks m_free, Append fills a block
 * and moves it to m_filled, and Drain writes it and returns it to m_free. Run calls WriteHeader,
 * Drain and FinishHeader in that order: the header has to wait for SetFormat, and its sizes are
 * known only at the end. m_lock guards the lists, the format and the state flags, and m_changed
 * wakes whoever waits for a change in them.
 */
#include "playback/CWaveFileWriter.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/StringTable.h"
#include "midi/CMidi.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"

namespace corv {

namespace {

// How long the worker waits for audio before it looks at the cancel button and the position again.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// The largest data chunk whose RIFF size (data + 36) still fits in 32 bits.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Lowest byte first: 44100 (0xAC44) in four bytes becomes 44 AC 00 00.
void PutLittle(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string Replace(std::string text, const std::string& key, const std::string& value) {
    const auto at = text.find(key);
    if (at != std::string::npos)
        text.replace(at, key.size(), value);
    return text;
}

}  // namespace

CWaveFileWriter::CWaveFileWriter(std::filesystem::path path, const CMidiPlayback* window)
    : m_path(std::move(path)), m_window(window) {}

CWaveFileWriter::~CWaveFileWriter() {
    std::unique_lock lock(m_lock);
    m_stop = true;
    m_changed.notify_all();
    // Only a Run that has started has a file to finish; it marks itself done on every way out.
    m_changed.wait(lock, [this] { return !m_running || m_done; });
}

void CWaveFileWriter::SetFormat(int channels, int sampleRate, int bits, int extra) {
    std::lock_guard lock(m_lock);
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_bits = bits;
    m_extra = extra;
    m_changed.notify_all();
}

void CWaveFileWriter::AllocateBlocks(int count, std::size_t size) {
    std::lock_guard lock(m_lock);
    for (int i = 0; i < count; ++i) {
        TBlock block;
        block.data.resize(size);
        m_free.push_back(std::move(block));
    }
}

void CWaveFileWriter::Stop() {
    std::lock_guard lock(m_lock);
    m_stop = true;
    m_changed.notify_all();
}

void CWaveFileWriter::Append(const std::uint8_t* data, std::size_t bytes) {
    std::lock_guard lock(m_lock);
    if (m_free.empty()) {
        ++m_lost;
        return;
    }
    auto block = m_free.begin();
    // Only the front block is tried. One that is too small goes to the back, so the next Append
    // meets another one; the bytes of this call count as lost.
    if (block->data.size() < bytes) {
        m_free.splice(m_free.end(), m_free, block);
        ++m_lost;
        return;
    }
    std::memcpy(block->data.data(), data, bytes);
    block->used = bytes;
    // Splicing moves the list node without allocating. Blocks join at the back and Drain takes
    // them from the front, which keeps the sound in order.
    m_filled.splice(m_filled.end(), m_free, block);
    m_changed.notify_all();
}

std::string CWaveFileWriter::Error() const {
    std::lock_guard lock(m_lock);
    return m_error;
}

std::uint64_t CWaveFileWriter::DataBytes() const {
    std::lock_guard lock(m_lock);
    return m_dataBytes;
}

int CWaveFileWriter::LostAppends() const {
    std::lock_guard lock(m_lock);
    return m_lost;
}

// Notifies with the lock held, so the destructor cannot leave its wait and destroy m_changed
// during the call. Run must not touch a member after this.
void CWaveFileWriter::MarkDone() {
    std::lock_guard lock(m_lock);
    m_done = true;
    m_changed.notify_all();
}

bool CWaveFileWriter::Run(IRecordingProgress* progress) {
    {
        std::lock_guard lock(m_lock);
        // m_running is never cleared, so a writer records once; a second Run returns here without
        // touching the first one's file.
        if (m_running)
            return false;
        m_running = true;
    }
    std::int32_t rangeEnd = 1;
    if (progress) {
        progress->SetText(std::string(GetString(kStrSavingPlayback)));
        progress->PushStage(kProgressSteps);
    }
    if (m_window) {
        if (const CMidi* model = m_window->GetAttachedModel())
            rangeEnd = model->GetPlayRangeEndTime();
    }
    // ShowProgress divides by this value, so it must not be zero.
    if (rangeEnd <= 0)
        rangeEnd = 1;

    std::FILE* file = std::fopen(m_path.c_str(), "wb");
    if (!file) {
        // Read at once, before another library call can change errno.
        const std::string reason = std::strerror(errno);
        {
            std::lock_guard lock(m_lock);
            m_error = Replace(Replace(std::string(GetString(kStrCannotCreate)), "%1", m_path.string()), "%2", reason);
        }
        if (progress)
            progress->PopStage();
        MarkDone();
        return false;
    }
    bool written = WriteHeader(file, progress);
    int last = 0;
    written = written && Drain(file, progress, rangeEnd, last);
    // FinishHeader and fclose stand first in their expressions so that they run even after a
    // failed write. fclose also flushes, so a full disk may show only there.
    written = FinishHeader(file) && written;
    written = std::fclose(file) == 0 && written;
    if (progress)
        progress->PopStage();
    const bool cancelled = progress && progress->IsCancelled();
    if (cancelled) {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    } else if (!written) {
        std::lock_guard lock(m_lock);
        m_error = Replace(Replace(std::string(GetString(kStrCannotCreate)), "%1", m_path.string()), "%2",
                          std::strerror(errno));
    }
    MarkDone();
    return written && !cancelled;
}

bool CWaveFileWriter::WriteHeader(std::FILE* file, IRecordingProgress* progress) {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    {
        std::unique_lock lock(m_lock);
        // Waits for SetFormat, Stop or a cancel. Cancelling does not signal m_changed, hence the
        // short timed waits.
        while (m_channels == 0 && !m_stop && !(progress && progress->IsCancelled()))
            m_changed.wait_for(lock, kPollInterval);
        channels = m_channels;
        rate = m_sampleRate;
        bits = m_bits;
    }
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    // The size of a file without samples: 44 header bytes less the 8 of the RIFF tag and this
    // field. FinishHeader replaces it.
    PutLittle(header.data() + 4, 36, 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    PutLittle(header.data() + 16, 16, 4);
    PutLittle(header.data() + 20, 1, 2);
    PutLittle(header.data() + 22, static_cast<std::uint32_t>(channels), 2);
    PutLittle(header.data() + 24, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second: 16 * 2 * 44100 / 8 = 176400; the block align below is then 2 * 16 / 8 = 4.
    PutLittle(header.data() + 28, static_cast<std::uint32_t>(bits * channels * rate / 8), 4);
    PutLittle(header.data() + 32, static_cast<std::uint32_t>(channels * bits / 8), 2);
    PutLittle(header.data() + 34, static_cast<std::uint32_t>(bits), 2);
    std::memcpy(header.data() + 36, "data", 4);
    PutLittle(header.data() + 40, 0, 4);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

void CWaveFileWriter::ShowProgress(IRecordingProgress* progress, std::int32_t rangeEnd, int& last) const {
    if (!progress || !m_window)
        return;
    const CMidiPlayController* controller = m_window->Controller();
    if (!controller)
        return;
    const std::int64_t tick = controller->CurrentTick();
    // Multiplied in 64 bits before the division: tick 2400 of 9600 gives step 250 of 1000.
    const int value = static_cast<int>(tick * kProgressSteps / rangeEnd);
    if (value != last) {
        last = value;
        progress->SetStep(value);
    }
}

bool CWaveFileWriter::Drain(std::FILE* file, IRecordingProgress* progress, std::int32_t rangeEnd, int& last) {
    bool written = true;
    for (;;) {
        std::unique_lock lock(m_lock);
        if (m_filled.empty()) {
            // Stop and cancel are looked at only when nothing is queued, so blocks already filled
            // still reach the file.
            if (m_stop || (progress && progress->IsCancelled()))
                return written;
            m_changed.wait_for(lock, kPollInterval);
        }
        while (!m_filled.empty()) {
            // The block leaves the filled list while it is written, so Append never touches it.
            std::list<TBlock> taken;
            taken.splice(taken.end(), m_filled, m_filled.begin());
            lock.unlock();
            TBlock& block = taken.front();
            std::size_t bytes = block.used;
            // A block that would take the data past kMaxDataBytes is left out and not counted, so
            // the 32-bit sizes in FinishHeader match what was written. m_dataBytes can be read
            // without the lock because only this thread changes it.
            bool fits = m_dataBytes + bytes <= kMaxDataBytes;
            if (written && fits && std::fwrite(block.data.data(), 1, bytes, file) != bytes)
                written = false;
            lock.lock();
            if (written && fits)
                m_dataBytes += bytes;
            block.used = 0;
            m_free.splice(m_free.end(), taken, taken.begin());
        }
        // Progress is reported without the lock, so a slow display cannot hold up Append.
        lock.unlock();
        ShowProgress(progress, rangeEnd, last);
        if (!written)
            return false;
    }
}

bool CWaveFileWriter::FinishHeader(std::FILE* file) {
    const auto dataBytes = static_cast<std::uint32_t>(DataBytes());
    std::array<std::uint8_t, 4> size{};
    // With 3528 data bytes, 3564 goes to offset 4 and 3528 to offset 40.
    PutLittle(size.data(), dataBytes + 36, 4);
    bool ok = std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(size.data(), 1, 4, file) == 4;
    PutLittle(size.data(), dataBytes, 4);
    ok = ok && std::fseek(file, 40, SEEK_SET) == 0 && std::fwrite(size.data(), 1, 4, file) == 4;
    return ok;
}

}  // namespace corv
