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
#include "recognition/driver/TieHalves.h"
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

std::vector<CStaff*> MainStaves(const CSystemManager& manager) {
    std::vector<CStaff*> staves;
    for (CStaff* staff : manager.GetStaves())
        if (staff && !staff->IsOssia())
            staves.push_back(staff);
    return staves;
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

// For every staff of the part, top to bottom, the page staves whose bars it takes. The part first gets the main
// staves the page has more of (at the bottom, or at the top when the staves are aligned from the bottom). Page
// main staff i goes to part main staff i (counted from the bottom when aligned so). The ossias of one staff
// share an ossia staff: a page ossia goes to the nearest ossia staff right above the part's staff that takes the
// page's main staff below the ossia, unless another ossia of the page already shows there in one of its bars
// (the ossias of other lines, or of other bars of one line, are the stretches of one ossia staff, the span of
// each marking where it shows); without such a staff the part gets a new one, right above that staff.
std::vector<std::vector<CStaff*>> PlacePageStaves(CSystemManager& to, const CSystemManager& from,
                                                  CDirectRecorder& recorder, bool addAtBottom) {
    while (to.GetNonOssiaStaffCount() < from.GetNonOssiaStaffCount())
        recorder.CreateStaff(to, addAtBottom ? -1 : 0);
    const std::vector<CStaff*> targetMain = MainStaves(to);
    const std::vector<CStaff*> pageMain = MainStaves(from);
    const std::size_t shift = addAtBottom ? 0 : targetMain.size() - pageMain.size();
    std::vector<std::pair<CStaff*, CStaff*>> placed;  // (part staff, page staff)
    for (std::size_t i = 0; i < pageMain.size(); ++i)
        placed.emplace_back(targetMain[i + shift], pageMain[i]);

    std::vector<std::pair<CStaff*, std::vector<int>>> taken;  // part ossia staff, page systems it shows
    std::size_t main = 0;  // the page's main staves passed so far: the next one stands below the ossia
    for (CStaff* staff : from.GetStaves()) {
        if (!staff)
            continue;
        if (!staff->IsOssia()) {
            ++main;
            continue;
        }
        if (main >= pageMain.size())
            continue;  // an ossia below the last main staff has no staff to stand over; its bars go
        CStaff* below = targetMain[main + shift];
        const std::vector<int> shown = ShownSystems(from, *staff);
        CStaff* chosen = nullptr;
        for (CStaff* above = below->GetPreviousStaff(); above && above->IsOssia() && !chosen;
             above = above->GetPreviousStaff()) {
            bool free = true;
            for (const auto& [ossia, systems] : taken)
                for (int s : shown)
                    free = free && !(ossia == above && std::find(systems.begin(), systems.end(), s) != systems.end());
            if (free)
                chosen = above;
        }
        if (!chosen)
            chosen = recorder.CreateStaff(to, to.IndexOfStaff(below), staff->GetOssiaKind());
        taken.emplace_back(chosen, shown);
        placed.emplace_back(chosen, staff);
    }

    std::vector<std::vector<CStaff*>> byStaff(static_cast<std::size_t>(to.GetStaffCount()));
    for (const auto& [target, page] : placed)
        byStaff[static_cast<std::size_t>(to.IndexOfStaff(target))].push_back(page);
    return byStaff;
}

// Gives the page grid the staves of the part, in the part's order, so that the append pairs them one to one:
// a page main staff stays where it is; every other staff of the part gets a new page staff of its ossia kind,
// which takes the shown bars and the spanning markings of the page ossias placed on it. The page's own ossia
// staves, emptied, go.
void ShapePageLikePart(CSystemManager& page, const CSystemManager& part,
                       const std::vector<std::vector<CStaff*>>& placed) {
    const auto keeps = [&](std::size_t k) { return placed[k].size() == 1 && !placed[k].front()->IsOssia(); };
    std::vector<CStaff*> ossias;
    for (CStaff* staff : page.GetStaves())
        if (staff && staff->IsOssia())
            ossias.push_back(staff);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        if (keeps(k))
            continue;
        // Right above the next page main staff that stays, so that the order holds once the ossias are gone.
        int index = -1;
        for (std::size_t next = k + 1; next < placed.size() && index < 0; ++next)
            if (keeps(next))
                index = page.IndexOfStaff(placed[next].front());
        CStaff* made = page.CreateStaff(0, part.GetStaff(static_cast<int>(k))->GetOssiaKind(), index);
        page.CreateMeasuresForStaff(page.IndexOfStaff(made));
        for (CStaff* ossia : placed[k]) {
            for (int s = 0; s < page.GetSystemCount(); ++s)
                if (const CMeasure* measure = ossia->GetMeasure(s); measure && measure->IsShown())
                    page.SwapMeasures(ossia, s, made, s);
            ossia->MoveSpanningMarkingsTo(*made);
        }
    }
    for (CStaff* ossia : ossias)
        page.RemoveStaff(ossia);
}

// Appends the grid of page part `page` to `target` (CSystemManager::AppendPartSystems), its page images and
// formats with it. A part just made (`fresh`) only holds an empty bar: the page's bars take its place.
void AppendPagePart(CPart& target, CPart& page, CDirectRecorder& recorder, bool addAtBottom, bool fresh) {
    CSystemManager& to = *target.GetSystemManager();
    CSystemManager& from = *page.GetSystemManager();
    if (from.GetSystemCount() == 0)
        return;
    const std::vector<std::vector<CStaff*>> placed = PlacePageStaves(to, from, recorder, addAtBottom);
    // The staves' barline and group connections, as the page's staves have them.
    for (std::size_t k = 0; k < placed.size(); ++k)
        if (placed[k].size() == 1 && !placed[k].front()->IsOssia())
            to.GetStaff(static_cast<int>(k))->SetGrouping(placed[k].front()->GetGrouping());
    ShapePageLikePart(from, to, placed);

    const int imageOffset = fresh ? 0 : target.GetPageImages().GetSlotCount();
    for (int slot = 0; slot < page.GetPageImages().GetSlotCount(); ++slot) {
        std::string path;
        int number = 0;
        if (page.GetPageImages().GetEntry(slot, path, number))
            target.GetPageImages().SetEntry(imageOffset + slot, path, number, {}, nullptr);
    }
    for (const CPageTemplate& format : page.GetPageTemplates().GetPages())
        target.GetPageTemplates().AddRecognizedPage(format);
    from.ShiftPageImageIndexes(imageOffset);

    // The joint barline keeps the kind read at the page's start (a repeat opening the page's first bar).
    const CBarlineChunk* pageStart = from.GetSystem(0)->GetStartBarline();
    const std::int32_t startKind = pageStart ? pageStart->GetBarlineKind() : CBarlineChunk::kPlain;
    const int firstAppended = to.GetSystemCount();
    if (!to.AppendPartSystems(from, !addAtBottom))
        return;
    if (fresh) {
        // The part's first bar, empty, goes with its start barline; its end barline starts the page's first bar.
        CSystem* placeholder = to.GetSystem(0);
        to.RemoveSystem(placeholder, true, nullptr);
        delete placeholder;
        to.ChainTimeSignatures();
        to.RelinkSignatures();
    }
    CSystem* first = to.GetSystem(fresh ? 0 : firstAppended);
    if (first && first->GetStartBarline() && startKind != CBarlineChunk::kPlain)
        recorder.SetBarlineKind(*first->GetStartBarline(), startKind);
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

bool CRecogResults::MergeAll(CScore& target, std::int32_t& idCounter, bool addStavesAtBottom) {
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
        if (!pagePart || !pagePart->GetSystemManager() || pagePart->GetSystemManager()->GetSystemCount() == 0)
            continue;
        bool fresh = false;
        if (!part || page->startsNewPart) {
            part = recorder.AddPart(target);
            fresh = true;
        }
        AppendPagePart(*part, *pagePart, recorder, addStavesAtBottom, fresh);
    }
    for (int i = 0; i < target.GetPartCount(); ++i)
        if (CSystemManager* manager = static_cast<CPart&>(target.GetPart(i)->GetPartObject()).GetSystemManager())
            JoinTieHalves(*manager);
    // Ids of the merged score follow its order alone, whatever the order in which the workers drew them. Each
    // page numbered its objects from its own counter, so the measures, which are no leaves, are numbered too.
    std::vector<CScoreObject*> objects;
    for (int i = 0; i < target.GetPartCount(); ++i) {
        CPart& merged = static_cast<CPart&>(target.GetPart(i)->GetPartObject());
        merged.CollectLeafObjects(objects);
        if (const CSystemManager* manager = merged.GetSystemManager())
            for (const CSystem* system : manager->GetSystems())
                for (CMeasure* measure : system->GetMeasures())
                    if (measure)
                        objects.push_back(measure);
    }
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
