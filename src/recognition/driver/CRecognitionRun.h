#pragma once
// A recognition run: turns the user's list of pages into one new score. Workers (one per hardware thread by
// default) take the pages in list order under the run's lock, prepare them, release the lock and recognise each
// page into a page score of its own. When every worker has ended, the page scores are merged in list order into
// the document's score and every object of it gets a fresh id. A run that fails or is cancelled leaves the
// document's score as it was.

#include "recognition/driver/CRecogSession.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/driver/ISignStage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corv {

class CScore;
class IRecognitionQuestions;

// The run's progress display: one entry per worker. The shell implements it on its UI thread; workers call it
// while they hold the run's lock.
class IRecognitionProgress {
public:
    virtual ~IRecognitionProgress() = default;
    // Worker `worker` is on the page named `caption` ("file, p. N").
    virtual void SetEntryText(int worker, const std::string& caption) = 0;
    // `done` pages of `total` are finished.
    virtual void PagesDone(int done, int total) = 0;
    // The user asked to stop.
    virtual bool IsCancelled() const = 0;
    // Worker `worker` has finished step `step` of the `steps` steps of its page's sign stage.
    virtual void StepDone(int /*worker*/, int /*step*/, int /*steps*/) {}
    // Every page is recognised; the run now merges the page scores and finishes the score.
    virtual void BeginFinishing() {}
};

// The page scores of a run, in the order the pages were handed out.
class CRecogResults {
public:
    struct TPage {
        std::unique_ptr<CScore> score;
        std::unique_ptr<CScoreBuilder> builder;
        bool startsNewPart = false;
        std::string caption;
    };

    // Appends a page score with its builder, its part already added. Each page score numbers its objects itself.
    TPage& NewPage(bool addStavesAtBottom, bool startsNewPart);
    void DropPage(const TPage& page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    const std::vector<std::unique_ptr<TPage>>& Pages() const { return m_pages; }

    // Moves the grid of every page score into `target` in list order (CSystemManager::AppendPartSystems): a
    // page that starts a new part (and the first page) opens a new part, the others continue the last one, and
    // the page scores are left without bars. Then every object of `target` gets a fresh id from `idCounter`.
    // False, with `target` untouched, when there is no page.
    bool MergeAll(CScore& target, std::int32_t& idCounter, bool addStavesAtBottom);
    // The statistics of all pages together.
    TRecogTotals GetTotals() const;

private:
    std::vector<std::unique_ptr<TPage>> m_pages;
};

class CRecognitionRun {
public:
    // `items` stays the caller's; `workers` 0 means one per hardware thread.
    CRecognitionRun(std::vector<TRecogItem>& items, IRecognitionQuestions& questions, IRecognitionProgress* progress,
                    int workers, bool addStavesAtBottom);

    // Recognises every page, merges the results into `target`, whose objects take ids from `idCounter`, and
    // finishes the merged score (CScore::FinishRecognition). False when no page was recognised, the run was
    // cancelled or the user stopped it at a failed page; the target is then unchanged.
    bool RecognizeAll(CScore& target, std::int32_t& idCounter);
    // The "Join Offset Voices" setting the finished score's measures join their events by (0 to 4; 1 unless set).
    void SetJoinOffsetVoices(std::int32_t option) { m_joinOffsetVoices = option; }

    const CRecogResults& Results() const { return m_results; }
    // Texts for the user: every failed page, every page warning.
    const std::vector<std::string>& Messages() const { return m_messages; }
    int WorkersStarted() const { return m_started; }

    // "name, p. N" for a page of the file at `path`.
    static std::string Caption(const std::string& path, int pageNumber);
    // The largest page width and height of the list in inches, over the pages whose image loads with both
    // resolutions from 200 to 1200 dpi (both 0 without such a page): every page's preparation takes its
    // orientation and size class from them. Pages not loaded yet are read by up to `threads` threads.
    static void MeasurePageList(const std::vector<TRecogItem>& items, double& width, double& height, int threads = 1);
    // The list's largest page as its owner measured it before the run (MeasurePageList): the run then does not
    // measure it again.
    void SetPageListSize(double width, double height) { m_listSize = {width, height}; }
    // Whether a page's preparation ended the run because the user chose to scan it again.
    bool RescanRequested() const { return m_session && m_session->RescanRequested(); }

    // The run's worker threads are started through this; tests replace it to see a thread fail to start.
    // Answers false when the thread could not be started.
    using TThreadStarter = bool (*)(std::vector<std::thread>& threads, std::function<void()> body);
    void SetThreadStarter(TThreadStarter starter) { m_starter = starter; }

    // Makes the sign stage of one worker (called once per worker, on that worker's thread); without it the page
    // road ends with the page score.
    using TSignStageMaker = std::function<std::unique_ptr<ISignStage>()>;
    void SetSignStageMaker(TSignStageMaker maker) { m_signStageMaker = std::move(maker); }
    // The recognition option "Limit to Triplets": every page's builder makes tuplets of 3 only. Off unless set.
    void SetLimitToTriplets(bool limit) { m_limitToTriplets = limit; }

private:
    void Worker(int index);
    // Under the lock, at the item's turn: the results entry of the page, prepared for recognition; null when the
    // item holds no page to recognise (a part marker, an unreadable page), and null with `stop` set when the
    // run is cancelled or the page could not be prepared, which ends the calling worker.
    CRecogResults::TPage* TakeTurn(TRecogItem& item, TRecogPageJob& job, bool& stop);
    bool Cancelled() const;

    std::vector<TRecogItem>& m_items;
    IRecognitionQuestions& m_questions;
    IRecognitionProgress* m_progress;
    int m_workerCount;
    bool m_addAtBottom;
    std::int32_t m_joinOffsetVoices = 1;
    std::mutex m_lock;
    std::unique_ptr<CRecogSession> m_session;
    CRecogResults m_results;
    std::size_t m_next = 0;          // the next item to take
    std::size_t m_booked = 0;        // items whose turn has passed; the item of index m_booked is next
    std::condition_variable m_turn;  // m_booked moved on
    bool m_startsNewPart = false;    // an item was skipped since the last page was taken
    int m_done = 0;
    int m_total = 0;
    int m_started = 0;
    std::atomic<bool> m_stopped{false};  // a failed page was answered with Cancel
    std::vector<std::string> m_messages;
    TThreadStarter m_starter;
    TSignStageMaker m_signStageMaker;
    bool m_limitToTriplets = false;
    std::optional<std::pair<double, double>> m_listSize;
};

}  // namespace corv
