#include "recognition/driver/CRecognitionRun.h"

#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "model/CIdAssigner.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/driver/PageSymbolCopy.h"
#include "symbols/CBarlineChunk.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <system_error>
#include <tuple>
#include <utility>

namespace corv {

namespace {

bool StartThread(std::vector<std::thread>& threads, std::function<void()> body) {
    try {
        threads.emplace_back(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::vector<CMeasure*> MainMeasures(const CSystem& system) {
    std::vector<CMeasure*> main;
    for (CMeasure* measure : system.GetMeasures())
        if (measure && !(measure->GetStaff() && measure->GetStaff()->IsOssia()))
            main.push_back(measure);
    return main;
}

// The page measure's parameters, shown state, source image (its page moved on by `imageOffset`) and symbols.
void CopyMeasure(const CMeasure& original, CMeasure& measure, CDirectRecorder& recorder, TPageCopies& copies,
                 int imageOffset) {
    for (int p = 0; p < CMeasure::kParamCount; ++p)
        measure.SetParam(p, original.GetParam(p));
    measure.SetShown(original.IsShown());
    SourceImageRect rect = original.GetSourceImageRect();
    if (rect.page >= 0)
        rect.page = static_cast<std::int16_t>(rect.page + imageOffset);
    measure.SetSourceImageRect(rect);
    CopyMeasureSymbols(original, measure, recorder, copies, imageOffset);
}

// The systems (indexes) in which the page staff shows a bar.
std::vector<int> ShownSystems(const CSystemManager& manager, const CStaff& staff) {
    std::vector<int> shown;
    for (int s = 0; s < manager.GetSystemCount(); ++s)
        if (const CMeasure* measure = manager.GetSystem(s)->GetMeasure(manager.IndexOfStaff(&staff));
            measure && measure->IsShown())
            shown.push_back(s);
    return shown;
}

// The ossia staves of the page part and, for each, the ossia staff of the target part that takes its bars: one
// right above the target's staff that takes the page's main staff below the ossia. The ossias of one staff share
// an ossia staff (the ossias of other lines, or of other bars of one line, are its stretches; the span of each
// marks where it shows); only an ossia over bars another one of the page already takes gets a staff of its own.
std::vector<std::pair<const CStaff*, CStaff*>> CopyOssiaStaves(CSystemManager& to, const CSystemManager& from,
                                                               CDirectRecorder& recorder, bool addAtBottom) {
    std::vector<std::pair<const CStaff*, CStaff*>> pairs;
    std::vector<CStaff*> targetMain;
    for (CStaff* staff : to.GetStaves())
        if (staff && !staff->IsOssia())
            targetMain.push_back(staff);
    const int shift = addAtBottom ? 0 : static_cast<int>(targetMain.size()) - from.GetNonOssiaStaffCount();
    std::vector<std::pair<CStaff*, std::vector<int>>> taken;  // target ossia staff, page systems it shows
    int main = 0;  // the page's main staves passed so far: the next one stands below the ossia
    for (const CStaff* staff : from.GetStaves()) {
        if (!staff)
            continue;
        if (!staff->IsOssia()) {
            ++main;
            continue;
        }
        const int target = main + shift;
        if (target < 0 || target >= static_cast<int>(targetMain.size()))
            continue;
        const std::vector<int> shown = ShownSystems(from, *staff);
        CStaff* chosen = nullptr;
        for (CStaff* above = targetMain[static_cast<std::size_t>(target)]->GetPreviousStaff();
             above && above->IsOssia() && !chosen; above = above->GetPreviousStaff()) {
            bool free = true;
            for (const auto& [ossia, systems] : taken)
                for (int s : shown)
                    free = free && !(ossia == above && std::find(systems.begin(), systems.end(), s) != systems.end());
            if (free)
                chosen = above;
        }
        if (!chosen) {
            chosen = recorder.CreateStaff(to, to.IndexOfStaff(targetMain[static_cast<std::size_t>(target)]),
                                          staff->GetOssiaKind());
            for (CSystem* system : to.GetSystems())
                if (CMeasure* measure = system->GetMeasure(to.IndexOfStaff(chosen)))
                    measure->SetShown(false);
        }
        taken.emplace_back(chosen, shown);
        pairs.emplace_back(staff, chosen);
    }
    return pairs;
}

// Copies the systems of page part `page` to the end of `target`, page images and formats with them.
// `reuseFirst` lets the first copied system take over the target's only system (a part just made).
void CopyPagePart(CPart& target, CPart& page, CDirectRecorder& recorder, bool addAtBottom, bool reuseFirst) {
    CSystemManager& to = *target.GetSystemManager();
    const CSystemManager& from = *page.GetSystemManager();
    // Every clef and key copied would spell the whole staff again; the staves spell once when the page is in.
    const CPitchDeferralPass spellOnce(to);
    while (to.GetNonOssiaStaffCount() < from.GetNonOssiaStaffCount())
        recorder.CreateStaff(to, addAtBottom ? -1 : 0);

    const int imageOffset = reuseFirst ? 0 : target.GetPageImages().GetSlotCount();
    TPageCopies copies;
    for (int slot = 0; slot < page.GetPageImages().GetSlotCount(); ++slot) {
        std::string path;
        int number = 0;
        if (page.GetPageImages().GetEntry(slot, path, number))
            target.GetPageImages().SetEntry(imageOffset + slot, path, number, {}, nullptr);
    }
    for (const CPageTemplate& format : page.GetPageTemplates().GetPages())
        target.GetPageTemplates().AddRecognizedPage(format);

    const auto ossias = CopyOssiaStaves(to, from, recorder, addAtBottom);
    bool first = true;
    for (const CSystem* source : from.GetSystems()) {
        CSystem* system = first && reuseFirst && to.GetSystemCount() == 1 ? to.GetSystem(0) : nullptr;
        if (!system)
            system = recorder.InsertSystem(to, -1);
        system->SetWidth(source->GetNominalWidth());
        for (int p = 0; p < CSystem::kSpacingParamCount; ++p)
            system->SetSpacingParam(p, source->GetSpacingParam(p));
        const std::vector<CMeasure*> sourceMeasures = MainMeasures(*source);
        const std::vector<CMeasure*> measures = MainMeasures(*system);
        const std::size_t shift = addAtBottom ? 0 : measures.size() - sourceMeasures.size();
        for (std::size_t i = 0; i < measures.size(); ++i) {
            CMeasure& measure = *measures[i];
            const bool mapped = i >= shift && i - shift < sourceMeasures.size();
            if (!mapped) {
                measure.SetShown(false);
                continue;
            }
            CopyMeasure(*sourceMeasures[i - shift], measure, recorder, copies, imageOffset);
        }
        // An ossia staff shows the bars of the page's ossia staves it takes, with their symbols.
        for (const auto& [pageOssia, ossia] : ossias)
            if (CMeasure* measure = system->GetMeasure(to.IndexOfStaff(ossia)))
                measure->SetShown(false);
        for (const auto& [pageOssia, ossia] : ossias) {
            const CMeasure* original = source->GetMeasure(from.IndexOfStaff(pageOssia));
            CMeasure* measure = system->GetMeasure(to.IndexOfStaff(ossia));
            if (measure && original && original->IsShown())
                CopyMeasure(*original, *measure, recorder, copies, imageOffset);
        }
        CopySystemSymbols(*source, *system, recorder, first);
        if (first && source->GetStartBarline() && system->GetStartBarline() &&
            source->GetStartBarline()->GetBarlineKind() != CBarlineChunk::kPlain)
            recorder.SetBarlineKind(*system->GetStartBarline(), source->GetStartBarline()->GetBarlineKind());
        if (source->GetEndBarline() && system->GetEndBarline())
            recorder.SetBarlineKind(*system->GetEndBarline(), source->GetEndBarline()->GetBarlineKind());
        first = false;
    }
    CopySpanningMarkings(from, copies, recorder);
    // The staves' barline and group connections, as the page's staves have them.
    const auto mainStaves = [](const CSystemManager& manager) {
        std::vector<CStaff*> staves;
        for (CStaff* staff : manager.GetStaves())
            if (staff && !staff->IsOssia())
                staves.push_back(staff);
        return staves;
    };
    const std::vector<CStaff*> pageStaves = mainStaves(from);
    const std::vector<CStaff*> staves = mainStaves(to);
    const std::size_t shift = addAtBottom || staves.size() < pageStaves.size() ? 0 : staves.size() - pageStaves.size();
    for (std::size_t i = 0; i < pageStaves.size() && i + shift < staves.size(); ++i)
        staves[i + shift]->SetGrouping(pageStaves[i]->GetGrouping());
    to.RenumberMeasures();
}

}  // namespace

CRecogResults::TPage& CRecogResults::NewPage(bool addStavesAtBottom, bool startsNewPart) {
    auto page = std::make_unique<TPage>();
    page->score = std::make_unique<CScore>();
    page->builder = std::make_unique<CScoreBuilder>(*page->score, addStavesAtBottom);
    page->builder->AddPart();
    page->startsNewPart = startsNewPart;
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

void CRecogResults::DropPage(const TPage& page) {
    const auto at = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.get() == &page; });
    if (at != m_pages.end())
        m_pages.erase(at);
}

bool CRecogResults::MergeAll(CScore& target, std::int32_t& idCounter, bool addStavesAtBottom) const {
    if (m_pages.empty())
        return false;
    CDirectRecorder recorder(idCounter);
    CPart* part = target.GetPartCount() > 0
                      ? &static_cast<CPart&>(target.GetPart(target.GetPartCount() - 1)->GetPartObject())
                      : nullptr;
    for (const auto& page : m_pages) {
        CPart* pagePart = page->builder->Part();
        if (!pagePart && page->score->GetPartCount() > 0)
            pagePart = &static_cast<CPart&>(page->score->GetPart(0)->GetPartObject());
        if (!pagePart)
            continue;
        bool fresh = false;
        if (!part || page->startsNewPart) {
            part = recorder.AddPart(target);
            fresh = true;
        }
        CopyPagePart(*part, *pagePart, recorder, addStavesAtBottom, fresh);
    }
    for (int i = 0; i < target.GetPartCount(); ++i)
        if (CSystemManager* manager = static_cast<CPart&>(target.GetPart(i)->GetPartObject()).GetSystemManager())
            JoinTieHalves(*manager);
    // Ids of the merged score follow its order alone, whatever the order in which the workers drew them.
    std::vector<CScoreObject*> objects;
    for (int i = 0; i < target.GetPartCount(); ++i)
        target.GetPart(i)->GetPartObject().CollectLeafObjects(objects);
    CIdAssigner assigner;
    assigner.SetCounter(&idCounter);
    assigner.AssignNewIds(objects);
    // A part that counts for itself (its score has no document) goes on above the fresh ids, so the pieces its
    // markings make later never repeat one.
    for (int i = 0; i < target.GetPartCount(); ++i) {
        std::int32_t& own = *static_cast<CPart&>(target.GetPart(i)->GetPartObject()).GetIdCounter();
        own = std::max(own, idCounter);
    }
    return true;
}

TRecogTotals CRecogResults::GetTotals() const {
    TRecogTotals totals;
    for (const auto& page : m_pages) {
        const TRecogTotals& p = page->builder->Totals();
        totals.systems += p.systems;
        totals.pagesEnded += p.pagesEnded;
        if (p.smallestStaves < totals.smallestStaves) {
            totals.smallestStaves = p.smallestStaves;
            totals.smallestCount = p.smallestCount;
            totals.smallestPage = p.smallestPage;
        } else if (p.smallestStaves == totals.smallestStaves) {
            totals.smallestCount += p.smallestCount;
        }
        if (p.largestStaves > totals.largestStaves) {
            totals.largestStaves = p.largestStaves;
            totals.largestCount = p.largestCount;
            totals.largestPage = p.largestPage;
        } else if (p.largestStaves == totals.largestStaves) {
            totals.largestCount += p.largestCount;
        }
    }
    return totals;
}

CRecognitionRun::CRecognitionRun(std::vector<TRecogItem>& items, IRecognitionQuestions& questions,
                                 IRecognitionProgress* progress, int workers, bool addStavesAtBottom)
    : m_items(items),
      m_questions(questions),
      m_progress(progress),
      m_workerCount(workers > 0 ? workers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
      m_addAtBottom(addStavesAtBottom),
      m_starter(&StartThread) {}

std::string CRecognitionRun::Caption(const std::string& path, int pageNumber) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + ", p. " + std::to_string(pageNumber);
}

bool CRecognitionRun::Cancelled() const {
    return m_stopped.load() || (m_progress && m_progress->IsCancelled());
}

CRecogResults::TPage* CRecognitionRun::TakeTurn(TRecogItem& item, TRecogPageJob& job, bool& stop) {
    stop = false;
    if (Cancelled()) {
        stop = true;
        return nullptr;
    }
    if (item.partMarker || !item.gear) {
        m_startsNewPart = true;
        return nullptr;
    }
    const RasterImage* image = item.gear->Image();
    if (!image || GetImageWidth(*image) <= 0 || GetImageHeight(*image) <= 0) {
        m_messages.push_back("Page " + Caption(item.path.string(), item.pageNumber) + " could not be read");
        m_startsNewPart = true;
        return nullptr;
    }
    job = TRecogPageJob{};
    job.item = &item;
    const bool startsNewPart = m_startsNewPart;
    // A page that ends its worker's run takes the part break of the pages skipped before it along.
    m_startsNewPart = false;
    if (!m_session->PreparePage(job)) {
        stop = true;
        return nullptr;
    }
    CRecogResults::TPage& page = m_results.NewPage(m_addAtBottom, startsNewPart);
    page.builder->SetLimitToTriplets(m_limitToTriplets);
    return &page;
}

void CRecognitionRun::Worker(int index) {
    CPageRecognizer recognizer;
    std::unique_ptr<ISignStage> signStage = m_signStageMaker ? m_signStageMaker() : nullptr;
    recognizer.SetSignStage(signStage.get());
    // Taken outside the lock: recognition runs unlocked, and the progress display is only asked under it.
    recognizer.SetCancelTest([this] {
        std::lock_guard<std::mutex> guard(m_lock);
        return Cancelled();
    });
    if (signStage) {
        signStage->SetStepReport([this, index](int step, int steps) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_progress)
                m_progress->StepDone(index, step, steps);
        });
    }
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (Cancelled() || m_next >= m_items.size())
            return;
        // Items are taken in list order. Reading and binarising a page asks nothing, so it runs without the
        // lock; the rest waits for the item's turn, so that the questions, the skipped pages and the results
        // list keep the order of the list whichever worker reads faster.
        const std::size_t claimed = m_next++;
        TRecogItem& item = m_items[claimed];
        lock.unlock();
        if (!item.partMarker && item.gear)
            CRecogSession::LoadBilevelPage(item);
        lock.lock();
        m_turn.wait(lock, [this, claimed] { return m_booked == claimed; });
        TRecogPageJob job;
        bool stop = false;
        CRecogResults::TPage* taken = TakeTurn(item, job, stop);
        ++m_booked;
        m_turn.notify_all();
        if (stop)
            return;
        if (!taken)
            continue;
        CRecogResults::TPage& page = *taken;
        page.caption = Caption(item.path.string(), item.pageNumber);
        if (m_progress)
            m_progress->SetEntryText(index, page.caption);
        const std::string path = item.path.string();
        lock.unlock();

        recognizer.SetScoreBuilder(page.builder.get(), path, item.pageNumber);
        const PageResult result = m_session->RecognizeJob(job, recognizer);
        recognizer.SetScoreBuilder(nullptr);

        lock.lock();
        for (const std::string& warning : recognizer.Warnings())
            m_messages.push_back(page.caption + ": " + warning);
        if (result == PageResult::Recognised) {
            ++m_done;
            if (m_progress)
                m_progress->PagesDone(m_done, m_total);
            m_session->ReleasePage(job);
            page.builder->ClosePart();
            continue;
        }
        std::string text = "Recognition failed for page " + page.caption;
        if (!recognizer.FailureText().empty())
            text += " (" + recognizer.FailedStage() + ": " + recognizer.FailureText() + ")";
        m_messages.push_back(text);
        m_results.DropPage(page);
        if (Cancelled())
            return;
        if (m_questions.AskPageFailed(text) == PageFailedChoice::Cancel) {
            m_stopped = true;
            return;
        }
    }
}

void CRecognitionRun::MeasurePageList(const std::vector<TRecogItem>& items, double& width, double& height,
                                      int threads) {
    constexpr int kLowestDpi = 200;
    constexpr int kHighestDpi = 1200;
    // Each item's size in inches, 0 x 0 when it does not count.
    std::vector<std::pair<double, double>> sizes(items.size(), {0.0, 0.0});
    const auto setSize = [&sizes](std::size_t i, int pixelsX, int pixelsY, int dpiX, int dpiY) {
        if (pixelsX > 0 && pixelsY > 0 && dpiX >= kLowestDpi && dpiX <= kHighestDpi && dpiY >= kLowestDpi &&
            dpiY <= kHighestDpi)
            sizes[i] = {static_cast<double>(pixelsX) / dpiX, static_cast<double>(pixelsY) / dpiY};
    };
    // Pages of TIFF files are measured from their page headers, each file walked once: decoding every page of a
    // long file before the first is recognised would take longer than recognising the first ones.
    std::vector<bool> measured(items.size(), false);
    std::map<std::filesystem::path, std::vector<TImagePageGeometry>> headers;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TRecogItem& item = items[i];
        if (item.partMarker || item.path.empty() || (item.gear && item.gear->Image()))
            continue;
        const auto [file, added] = headers.try_emplace(item.path);
        if (added && ReadTiffPageGeometry(item.path, file->second) != kRasterOk)
            file->second.clear();
        const std::vector<TImagePageGeometry>& pages = file->second;
        if (item.pageNumber < 1 || item.pageNumber > static_cast<int>(pages.size()))
            continue;
        const TImagePageGeometry& page = pages[static_cast<std::size_t>(item.pageNumber - 1)];
        setSize(i, page.width, page.height, page.dpiX, page.dpiY);
        measured[i] = true;
    }
    // The other pages not loaded yet are read aside (the worker that takes one loads it again), by several threads
    // when the caller gives them: reading is most of the work.
    std::atomic<std::size_t> next{0};
    const auto measure = [&] {
        for (std::size_t i = next++; i < items.size(); i = next++) {
            const TRecogItem& item = items[i];
            if (item.partMarker || measured[i])
                continue;
            const RasterImage* image = item.gear ? item.gear->Image() : nullptr;
            CGear probe;
            if (!image && !item.path.empty() && probe.LoadPage(item.path, item.pageNumber, nullptr) == kGearOk)
                image = probe.Image();
            if (image)
                setSize(i, GetImageWidth(*image), GetImageHeight(*image), GetDpiX(*image), GetDpiY(*image));
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads && static_cast<std::size_t>(t) < items.size(); ++t) {
        // A helper that cannot be started leaves its share to the others.
        if (!StartThread(helpers, measure))
            break;
    }
    measure();
    for (std::thread& helper : helpers)
        helper.join();
    width = 0;
    height = 0;
    for (const auto& [w, h] : sizes) {
        width = std::max(width, w);
        height = std::max(height, h);
    }
}

bool CRecognitionRun::RecognizeAll(CScore& target, std::int32_t& idCounter) {
    double listWidth = 0;
    double listHeight = 0;
    if (m_listSize)
        std::tie(listWidth, listHeight) = *m_listSize;
    else
        MeasurePageList(m_items, listWidth, listHeight, m_workerCount);
    m_session = std::make_unique<CRecogSession>(m_questions, listWidth, listHeight);
    m_session->SetRunLock(&m_lock);
    m_total = static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const TRecogItem& i) { return !i.partMarker; }));
    std::vector<std::thread> threads;
    for (int i = 0; i < m_workerCount; ++i) {
        // A thread that cannot be started is not waited for.
        if (m_starter(threads, [this, i] { Worker(i); }))
            ++m_started;
    }
    for (std::thread& thread : threads)
        thread.join();
    if (m_started == 0 || Cancelled())
        return false;
    if (m_progress)
        m_progress->BeginFinishing();
    if (!m_results.MergeAll(target, idCounter, m_addAtBottom))
        return false;
    target.FinishRecognition(m_joinOffsetVoices);
    return true;
}

}  // namespace corv
