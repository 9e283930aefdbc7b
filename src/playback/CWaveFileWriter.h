#pragma once
// Recording what plays into a WAVE file. The output device hands each played buffer to the writer (Append, on the
// render thread) and a progress task's worker drains the filled blocks into the file (Run). The file is 16-bit PCM
// with the usual 44-byte header; its two size fields are written when the recording stops, so a file left by a
// crash still reads as a WAVE file with no samples.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace corv {

class CMidiPlayback;

// The progress a recording reports while it runs: the progress task of the modal progress dialog, seen from below
// the progress layer.
class IRecordingProgress {
public:
    virtual ~IRecordingProgress() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void PushStage(int count) = 0;
    virtual void PopStage() = 0;
    virtual void SetStep(int step) = 0;
    virtual bool IsCancelled() const = 0;
};

class CAudioFileWriter {
public:
    virtual ~CAudioFileWriter() = default;
    // Writes the file on the progress task's worker thread until the recording stops; false when nothing could be
    // recorded or the user cancelled.
    virtual bool Run(IRecordingProgress* progress) = 0;
};

class CWaveFileWriter : public CAudioFileWriter {
public:
    static constexpr int kStrSavingPlayback = 63067;
    static constexpr int kStrCannotCreate = 90951;
    static constexpr int kProgressSteps = 1000;
    static constexpr std::uint32_t kHeaderBytes = 44;

    // `window` (not owned, may be null) gives the play range's end and the position for the progress bar.
    explicit CWaveFileWriter(std::filesystem::path path, const CMidiPlayback* window = nullptr);
    // Waits until a running Run has finished the file; a writer whose Run never started does not wait.
    ~CWaveFileWriter() override;
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    void SetFormat(int channels, int sampleRate, int bits, int extra);
    void AllocateBlocks(int count, std::size_t size);
    // Ends the recording: Run writes what is filled, finishes the header and returns.
    void Stop();
    // Copies the bytes into a free block and queues it; without a free block large enough they are lost.
    void Append(const std::uint8_t* data, std::size_t bytes);

    bool Run(IRecordingProgress* progress) override;

    const std::filesystem::path& Path() const { return m_path; }
    // What went wrong when Run could not write the file (empty otherwise).
    std::string Error() const;
    std::uint64_t DataBytes() const;
    // Appends that found no free block large enough.
    int LostAppends() const;

private:
    struct TBlock {
        std::vector<std::uint8_t> data;
        std::size_t used = 0;
    };

    bool WriteHeader(std::FILE* file, IRecordingProgress* progress);
    bool Drain(std::FILE* file, IRecordingProgress* progress, std::int32_t rangeEnd, int& last);
    bool FinishHeader(std::FILE* file);
    void MarkDone();
    void ShowProgress(IRecordingProgress* progress, std::int32_t rangeEnd, int& last) const;

    const std::filesystem::path m_path;
    const CMidiPlayback* m_window;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::list<TBlock> m_free;
    std::list<TBlock> m_filled;
    bool m_stop = false;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bits = 0;
    int m_extra = 0;
    std::uint64_t m_dataBytes = 0;
    int m_lost = 0;
    bool m_running = false;
    bool m_done = false;
    std::string m_error;
};

}  // namespace corv
