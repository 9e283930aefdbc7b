/*
 * Plays rendered sound through the system's wave output from a small set of reusable buffers, and
 * can copy the same bytes to an attached file writer. RenderFloatBlock claims a buffer with
 * FreeBuffer, fills it with PCM and passes it on; the output's done message comes back through
 * OnCallbackMessage to OnDone, which makes the buffer free again. m_mutex covers the writer
 * pointer and the hand-over of a buffer, m_flagLock the buffer map and its queued flags;
 * m_flagLock may be taken while m_mutex is held, never the other way round.
 */
#include "playback/CWaveDevice.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "playback/CWaveFileWriter.h"

namespace corv {

namespace {
constexpr auto kAttachWait = std::chrono::milliseconds(1000);
constexpr auto kDoneWait = std::chrono::milliseconds(1);

// Takes the lock if it comes free within `wait`. The deadline is on the system clock: a wait on the steady clock
// (try_lock_for) goes to pthread_mutex_clocklock, which the thread checker of our compiler does not follow, so
// it took every later unlock for the unlock of a mutex nobody held. A clock change during so short a wait only
// makes it shorter or longer.
template <typename TLockable>
bool TryLockWithin(TLockable& lockable, std::chrono::milliseconds wait) {
    return lockable.try_lock_until(std::chrono::system_clock::now() + wait);
}
}  // namespace

// --- CWaveDevice ---

CWaveDevice::~CWaveDevice() = default;

bool CWaveDevice::Open(const TWaveFormat& format, std::uint32_t, IWaveOut::TCallback, std::uint32_t) {
    m_format = format;
    return true;
}

bool CWaveDevice::Close() {
    m_format.reset();
    return true;
}

// --- COutWaveDevice ---

COutWaveDevice::COutWaveDevice(IWaveOut& output) : m_output(output) {}

COutWaveDevice::~COutWaveDevice() {
    // The derived parts are gone by now; only the output itself is closed here.
    if (m_open) {
        m_output.Reset();
        m_output.Close();
        m_open = false;
    }
}

std::uint32_t COutWaveDevice::GetNumDevs() const {
    return m_output.DeviceCount();
}

bool COutWaveDevice::Open(const TWaveFormat& format, std::uint32_t deviceId, IWaveOut::TCallback callback,
                          std::uint32_t flags) {
    CWaveDevice::Open(format, deviceId, callback, flags);
    // Opening a device that is already open counts as a failure too and closes it; its format has
    // just been overwritten.
    if ((flags & kCallbackTypeMask) != kCallbackFunction || m_open) {
        COutWaveDevice::Close();
        return false;
    }
    // The lambda holds a bare this, so the output must be closed before the device goes away. A
    // callback given by the caller replaces it, and OnDone then runs only if that callback passes
    // messages on to OnCallbackMessage.
    if (!callback)
        callback = [this](std::uint32_t message, TWaveHeader* header) { OnCallbackMessage(message, header); };
    if (!m_output.Open(deviceId, format, std::move(callback))) {
        COutWaveDevice::Close();
        return false;
    }
    m_open = true;
    m_deviceId = deviceId;
    return true;
}

bool COutWaveDevice::Close() {
    bool closed = true;
    if (m_open) {
        closed = m_output.Close();
        // If the output refuses to close, the device stays marked open, so a later Close or the
        // destructor tries again; caps and format are dropped either way.
        m_open = !closed;
    }
    m_caps.reset();
    m_capsFetched = false;
    CWaveDevice::Close();
    return closed;
}

bool COutWaveDevice::Reset() {
    return m_open && m_output.Reset();
}

int COutWaveDevice::GetDeviceId() const {
    if (!m_open)
        return -2;
    return m_deviceId == kWaveMapper ? -1 : static_cast<int>(m_deviceId);
}

const TWaveOutCaps* COutWaveDevice::Caps() {
    if (!m_capsFetched) {
        // Set before the query, so a failed one is not repeated by every getter; they give 0 or
        // null until Close clears the flag.
        m_capsFetched = true;
        TWaveOutCaps caps;
        if (m_output.Caps(m_deviceId, caps))
            m_caps = caps;
    }
    return m_caps ? &*m_caps : nullptr;
}

std::uint16_t COutWaveDevice::GetManufacturerId() {
    const TWaveOutCaps* caps = Caps();
    return caps ? caps->manufacturerId : 0;
}

std::uint16_t COutWaveDevice::GetProductId() {
    const TWaveOutCaps* caps = Caps();
    return caps ? caps->productId : 0;
}

std::uint32_t COutWaveDevice::GetDriverVersion() {
    const TWaveOutCaps* caps = Caps();
    return caps ? caps->driverVersion : 0;
}

const char* COutWaveDevice::GetName() {
    const TWaveOutCaps* caps = Caps();
    return caps ? caps->name : nullptr;
}

std::uint32_t COutWaveDevice::GetFormats() {
    const TWaveOutCaps* caps = Caps();
    return caps ? caps->formats : 0;
}

std::uint16_t COutWaveDevice::GetChannels() {
    const TWaveOutCaps* caps = Caps();
    return caps ? caps->channels : 0;
}

bool COutWaveDevice::GetPosition(TMmTime& time) const {
    if (!m_open)
        return false;
    time.kind = 4;
    time.value = static_cast<std::uint32_t>(m_output.PlayedBytes());
    return true;
}

bool COutWaveDevice::PrepareHeader(TWaveHeader& header) {
    if (!m_open || !header.data)
        return false;
    // Only the header's own flags change here. A reused buffer still carries the done bit that
    // OnDone set last time, so it is cleared.
    header.flags = (header.flags | kWhdrPrepared) & ~kWhdrDone;
    return true;
}

bool COutWaveDevice::UnprepareHeader(TWaveHeader& header) {
    // A buffer the output still holds stays prepared.
    if (!m_open || (header.flags & kWhdrInQueue))
        return false;
    header.flags &= ~kWhdrPrepared;
    return true;
}

std::string COutWaveDevice::GetErrorText(std::uint32_t code) const {
    switch (code) {
        case 0:
            return "The command completed successfully.";
        case 2:
            return "The device identifier is out of range.";
        case 4:
            return "The device is already open.";
        case 5:
            return "The device handle is invalid.";
        case 6:
            return "No device driver is present.";
        case 32:
            return "The format is not supported.";
        case 33:
            return "Buffers are still queued.";
        case 34:
            return "The buffer is not prepared.";
        default:
            return "Undefined external error.";
    }
}

void COutWaveDevice::OnCallbackMessage(std::uint32_t message, TWaveHeader* header) {
    switch (message) {
        case kWomOpen:
            OnOpen();
            break;
        case kWomClose:
            OnClose();
            break;
        case kWomDone:
            OnDone(header);
            break;
        default:
            break;
    }
}

void COutWaveDevice::OnDone(TWaveHeader*) {}

bool COutWaveDevice::Write(TWaveHeader& header) {
    return m_open && m_output.Write(header);
}

// --- CVstOutWaveDevice ---

CVstOutWaveDevice::CVstOutWaveDevice(IWaveOut& output) : COutWaveDevice(output) {}

CVstOutWaveDevice::~CVstOutWaveDevice() {
    // Closing has to happen here: in the base destructor m_buffers would already be gone while the
    // output might still hold one of them.
    CVstOutWaveDevice::Close();
}

bool CVstOutWaveDevice::Open(const TWaveFormat& format, std::uint32_t deviceId, IWaveOut::TCallback callback,
                             std::uint32_t flags) {
    if (!COutWaveDevice::Open(format, deviceId, std::move(callback), flags))
        return false;
    if (!AllocateBuffers()) {
        FreeBuffers();
        COutWaveDevice::Close();
        return false;
    }
    return true;
}

bool CVstOutWaveDevice::Close() {
    {
        // Detaching under the lock means no Append can be under way or follow. The lock is
        // released before Reset, because OnDone wants it for the buffers that come back.
        std::lock_guard lock(m_mutex);
        if (m_writer)
            m_writer->Stop();
        m_writer = nullptr;
    }
    // A buffer is freed only once the output has handed it back.
    if (IsOpen())
        Reset();
    const bool closed = COutWaveDevice::Close();
    FreeBuffers();
    return closed;
}

std::uint32_t CVstOutWaveDevice::BufferBytes() const {
    const TWaveFormat* format = Format();
    if (!format)
        return 0;
    // Adding 9 rounds the division up: 11025 Hz gives 1103, not 1102.
    const std::uint32_t tenth = (format->samplesPerSec + 9) / 10;
    return format->blockAlign * tenth / 5;
}

bool CVstOutWaveDevice::AllocateBuffers() {
    const std::uint32_t bytes = BufferBytes();
    if (bytes == 0)
        return false;
    std::lock_guard flags(m_flagLock);
    for (int i = 0; i < kBufferCount; ++i) {
        TBuffer buffer;
        buffer.header = std::make_unique<TWaveHeader>();
        buffer.data.assign(bytes, 0);
        buffer.header->data = buffer.data.data();
        buffer.header->bufferLength = bytes;
        // The header lives on the heap and a moved vector keeps its storage, so this key and
        // header->data both stay valid after the move into the map. OnDone finds the buffer by
        // this same pointer.
        TWaveHeader* key = buffer.header.get();
        m_buffers.emplace(key, std::move(buffer));
    }
    return true;
}

void CVstOutWaveDevice::FreeBuffers() {
    std::lock_guard flags(m_flagLock);
    m_buffers.clear();
}

int CVstOutWaveDevice::QueuedBufferCount() const {
    std::lock_guard flags(m_flagLock);
    int count = 0;
    for (const auto& [header, buffer] : m_buffers)
        count += buffer.queued ? 1 : 0;
    return count;
}

// Waits only a millisecond for m_mutex, so a render thread holding it cannot hold up the output's
// callback for long. Without the lock the unprepare is skipped; PrepareHeader also takes a header
// that is still prepared. The queued flag is cleared in both cases, or FreeBuffer could never give
// the buffer out again. A null or unknown header is not in the map and changes nothing there.
void CVstOutWaveDevice::OnDone(TWaveHeader* header) {
    if (TryLockWithin(m_mutex, kDoneWait)) {
        if (header)
            UnprepareHeader(*header);
        m_mutex.unlock();
    }
    std::lock_guard flags(m_flagLock);
    const auto found = m_buffers.find(header);
    if (found == m_buffers.end())
        return;
    found->second.header->flags |= kWhdrDone;
    found->second.queued = false;
}

// Search and claim happen under one lock, so two callers cannot get the same buffer. The pointer
// outlives the lock because map nodes do not move; it ends with FreeBuffers. A caller that fails
// to pass the buffer to the output must clear the flag itself.
CVstOutWaveDevice::TBuffer* CVstOutWaveDevice::FreeBuffer() {
    std::lock_guard flags(m_flagLock);
    for (auto& [header, buffer] : m_buffers) {
        if (!buffer.queued) {
            buffer.queued = true;
            return &buffer;
        }
    }
    return nullptr;
}

std::int32_t CVstOutWaveDevice::SampleValue(float sample) {
    if (!std::isfinite(sample))
        return 0;
    // Clamps without a branch: 0.25 gives (1.25 - 0.75) / 2 = 0.25, 3.0 gives (4 - 2) / 2 = 1,
    // -2.0 gives (1 - 3) / 2 = -1.
    const double clamped =
        (std::fabs(static_cast<double>(sample) + 1.0) - std::fabs(static_cast<double>(sample) - 1.0)) * 0.5;
    // The cast cuts toward zero: 1.0 becomes about 32767.006 and then 32767, -1.0 becomes about
    // -32768.006 and then -32768, and 0 becomes -0.5 and then 0.
    return static_cast<std::int32_t>(clamped * 32767.505859375 - 0.5);
}

bool CVstOutWaveDevice::RenderFloatBlock(const float* const channels[2], std::uint32_t frames) {
    const TWaveFormat* format = Format();
    if (frames == 0)
        return true;
    if (!format || !channels || !channels[0] || !channels[1])
        return false;
    // Comes to 882 frames at any sample rate: 44109 / 10 = 4410, then / 5 = 882. A block of 2000
    // frames goes out as 882, 882 and 236.
    const std::uint32_t limit = ((kBufferCount + 44099u) / kBufferCount) / 5u;
    const std::uint32_t bytesPerSample = format->bitsPerSample / 8u;
    const std::uint32_t blockAlign = format->blockAlign;
    // Silence before the music is left out of a recording; once sound was heard every block is kept, rests too.
    bool silent = true;
    // Judges the whole block, not each chunk, and stops at the first sample that is not zero.
    // Zeros ahead of a sound in the same block are therefore recorded with it.
    for (std::uint32_t i = 0; i < frames && silent; ++i)
        silent = channels[0][i] == 0.0f && channels[1][i] == 0.0f;

    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t chunk = std::min(frames - done, limit);
        TBuffer* buffer = FreeBuffer();
        if (!buffer)
            return false;
        TWaveHeader& header = *buffer->header;
        std::uint8_t* data = buffer->data.data();
        const std::size_t capacity = buffer->data.size();
        for (std::uint32_t frame = 0; frame < chunk; ++frame) {
            for (std::uint32_t channel = 0; channel < 2; ++channel) {
                // A mono format takes the left channel only; the right one is not mixed in.
                if (channel >= format->channels)
                    continue;
                const std::size_t at = static_cast<std::size_t>(frame) * blockAlign + channel * bytesPerSample;
                if (at + bytesPerSample > capacity)
                    continue;
                const std::int32_t value = SampleValue(channels[channel][done + frame]);
                if (bytesPerSample == 2) {
                    // Stored low byte first. Negative values wrap on conversion: -2 becomes 0xFFFE
                    // and is stored as FE FF.
                    const auto word = static_cast<std::uint16_t>(value);
                    data[at] = static_cast<std::uint8_t>(word & 0xFF);
                    data[at + 1] = static_cast<std::uint8_t>(word >> 8);
                } else if (bytesPerSample == 1) {
                    // 8-bit PCM is unsigned around 128: 32767 gives 255, 0 gives 128 and -32768
                    // gives 0.
                    data[at] = static_cast<std::uint8_t>(value / 256 + 128);
                }
            }
        }
        const std::uint32_t bytes = std::min<std::uint32_t>(chunk * blockAlign, static_cast<std::uint32_t>(capacity));
        header.bufferLength = bytes;
        header.bytesRecorded = bytes;

        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!TryLockWithin(lock, kAttachWait)) {
            // The output never saw this buffer: it is free again at once.
            std::lock_guard flags(m_flagLock);
            buffer->queued = false;
            return false;
        }
        // Copied before Write, while the buffer is still held here; once the output has it, OnDone
        // may release it at any moment.
        if (m_writer && (!silent || m_heardSound)) {
            m_heardSound = true;
            m_writer->Append(data, bytes);
        }
        if (!PrepareHeader(header) || !Write(header)) {
            std::lock_guard flags(m_flagLock);
            buffer->queued = false;
            return false;
        }
        lock.unlock();
        done += chunk;
    }
    return true;
}

bool CVstOutWaveDevice::AttachWriter(CWaveFileWriter* writer) {
    if (writer) {
        const TWaveFormat* format = Format();
        // Done before the lock is taken, so the allocation does not hold up rendering and the
        // writer is ready for its first Append. At 44100 Hz, 16-bit stereo, 100 blocks of 3528
        // bytes hold two seconds of sound.
        writer->AllocateBlocks(kWriterBlocks, BufferBytes());
        if (format)
            writer->SetFormat(format->channels, static_cast<int>(format->samplesPerSec), format->bitsPerSample, 0);
    }
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (!TryLockWithin(lock, kAttachWait))
        return false;
    // Attaching the same writer again must not stop it, since a stopped writer cannot be started
    // again.
    if (m_writer && m_writer != writer)
        m_writer->Stop();
    m_writer = writer;
    m_heardSound = false;
    return true;
}

CWaveFileWriter* CVstOutWaveDevice::AttachedWriter() const {
    std::lock_guard lock(m_mutex);
    return m_writer;
}

}  // namespace corv
