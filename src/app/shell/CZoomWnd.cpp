/*
 * Keeps the state behind a floating zoom window: weakly held views, newest first, a flag word
 * whose low byte is the zoom code, a centre point and a loaded page. The store and factory must be
 * set before CreateWindowIfNeeded, which restores rectangle and flags; OnDestroy writes them back.
 * Refresh records what to show and repaints, and the window's erase and paint events then go to
 * the first live view with the recorded value.
 */
#include "app/shell/CZoomWnd.h"

#include "properties/ISettingsStore.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace corv {

namespace {

// An entry that never held a view, as opposed to one whose view has gone.
bool IsEmptyEntry(const std::weak_ptr<IScanViewClient>& entry) {
    const std::weak_ptr<IScanViewClient> empty;
    // An expired weak_ptr still refers to its old control block, so ownership order tells it from
    // a default one; expired() is true for both.
    return !entry.owner_before(empty) && !empty.owner_before(entry);
}

}  // namespace

const std::array<CZoomWnd::TZoomMode, 4> CZoomWnd::kZoomModes = {{
    {0xFF, 1, 768, "Zoom &Normal", 285},
    {0xFF, 2, 1024, "Zoom &50%", 286},
    {0xFF, 4, 1280, "Zoom &25%", 287},
    {0, 0, 0, "", 0},
}};

CZoomWnd::~CZoomWnd() = default;

TScreenRect CZoomWnd::MoveInside(TScreenRect rect, const TScreenRect& workArea) {
    const auto shift = [&rect](int dx, int dy) {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    };
    // Right and bottom come first so that left and top win when the rectangle is larger than the
    // area. With an area from 0 to 1024, 900..1156 moves to 768..1024, while 0..1200 moves to
    // -176..1024 and back to 0..1200.
    if (rect.right > workArea.right)
        shift(workArea.right - rect.right, 0);
    if (rect.bottom > workArea.bottom)
        shift(0, workArea.bottom - rect.bottom);
    if (rect.left < workArea.left)
        shift(workArea.left - rect.left, 0);
    if (rect.top < workArea.top)
        shift(0, workArea.top - rect.top);
    return rect;
}

bool CZoomWnd::CreateWindowIfNeeded() {
    if (m_window)
        return true;
    if (!m_factory)
        return false;
    TScreenRect rect{m_workArea.right - kDefaultSize, m_workArea.top + kDefaultTopOffset, m_workArea.right,
                     m_workArea.top + kDefaultTopOffset + kDefaultSize};
    TScreenRect stored;
    if (m_store != nullptr && GetProfileRectById(*m_store, kProfileZoomWindowRect, stored))
        rect = stored;
    rect = MoveInside(rect, m_workArea);
    // This replaces the flags, so a zoom mode chosen before the window exists is lost. It precedes
    // the factory call, which receives this object with its flags already loaded.
    m_flags = m_store != nullptr ? GetProfileIntById(*m_store, kProfileZoomWindowFlags) : kDefaultStoredFlags;
    m_window = m_factory(*this, rect);
    return m_window != nullptr;
}

int CZoomWnd::LiveCount() const {
    int count = 0;
    for (const auto& entry : m_clients) {
        // Stops at the first dead or unused entry, so live views behind a dead one are not
        // counted.
        if (entry.expired())
            break;
        ++count;
    }
    return count;
}

int CZoomWnd::AddClient(const std::weak_ptr<IScanViewClient>& view) {
    const auto front = m_clients[0].lock();
    const auto added = view.lock();
    if (!(front && front == added)) {
        // Runs from the back so that each entry is copied before it is overwritten; the eighth
        // drops off.
        for (int i = kMaxClients - 1; i > 0; --i)
            m_clients[static_cast<std::size_t>(i)] = m_clients[static_cast<std::size_t>(i - 1)];
        m_clients[0] = view;
    }
    return LiveCount();
}

int CZoomWnd::RemoveClient(const IScanViewClient* view) {
    for (int i = 0; i < kMaxClients; ++i) {
        // Unused and dead entries lock to null, so without the second test a null view would match
        // one of them.
        if (m_clients[static_cast<std::size_t>(i)].lock().get() != view || view == nullptr)
            continue;
        for (int j = i; j < kMaxClients - 1; ++j)
            m_clients[static_cast<std::size_t>(j)] = m_clients[static_cast<std::size_t>(j + 1)];
        break;
    }
    m_clients[kMaxClients - 1].reset();
    return LiveCount();
}

int CZoomWnd::BringClientToFront(const IScanViewClient* view) {
    if (view == nullptr)
        return 0;
    for (int i = 0; i < kMaxClients; ++i) {
        if (m_clients[static_cast<std::size_t>(i)].lock().get() != view)
            continue;
        if (i > 0)
            std::swap(m_clients[0], m_clients[static_cast<std::size_t>(i)]);
        return i;
    }
    return kMaxClients;
}

std::shared_ptr<IScanViewClient> CZoomWnd::FrontClient() const {
    for (const auto& entry : m_clients) {
        // Dead entries are skipped, but an unused one ends the search.
        if (IsEmptyEntry(entry))
            break;
        if (auto live = entry.lock())
            return live;
    }
    return nullptr;
}

bool CZoomWnd::Refresh(const CPoint* centre, int value, bool erase) {
    // A hidden window leaves early, so the centre and value keep their earlier contents.
    if (!m_window || !m_window->IsVisible())
        return false;
    if (m_window->HasFocus())
        m_window->FocusMainWindow();
    if (centre != nullptr)
        m_centre = *centre;
    m_clientValue = value;
    m_window->Repaint(erase);
    return true;
}

bool CZoomWnd::SetImage(const char* path, int page) {
    if (path == nullptr) {
        m_imagePath.clear();
        m_imagePage = 0;
        m_pageHolder.FreeImage();
        return false;
    }
    // Exact comparison: on this system names differing in letter case are different files.
    if (m_imagePath == path && m_imagePage == page && m_pageHolder.Image() != nullptr)
        return false;
    m_imagePath = path;
    m_imagePage = page;
    m_pageHolder.FreeImage();
    // With an error code, exists() reports a file system failure as false instead of throwing.
    std::error_code error;
    if (m_imagePath.empty() || !std::filesystem::exists(m_imagePath, error))
        return false;
    return m_pageHolder.LoadPage(m_imagePath, page, nullptr) == kGearOk;
}

int CZoomWnd::SetZoomMode(int index) {
    if (index < 0 || index >= static_cast<int>(kZoomModes.size()))
        return -1;
    const TZoomMode& mode = kZoomModes[static_cast<std::size_t>(index)];
    // Only the bits under the mask change: index 1 turns 0x10104 into 0x10102 and keeps the upper
    // options. The separator's zero mask and value leave the flags as they are.
    m_flags = (m_flags & ~mode.mask) | mode.value;
    Refresh(nullptr, m_clientValue, true);
    return index;
}

int CZoomWnd::IsZoomModeSet(int index) const {
    if (index < 0 || index >= static_cast<int>(kZoomModes.size()))
        return 0;
    return kZoomModes[static_cast<std::size_t>(index)].value & m_flags;
}

int CZoomWnd::ZoomModeFromCommand(int command) {
    // The separator's command is 0, so the first test keeps command 0 from matching it.
    for (std::size_t i = 0; i < kZoomModes.size(); ++i)
        if (kZoomModes[i].programCommand != 0 && kZoomModes[i].programCommand == command)
            return static_cast<int>(i);
    return -1;
}

int CZoomWnd::GetZoomPercent() const {
    switch (m_flags & 0xFF) {
        case 2:
            return 50;
        case 4:
            return 25;
        default:
            return 100;
    }
}

bool CZoomWnd::OnEraseBackground(CDeviceContext& dc) {
    const auto client = FrontClient();
    return client && client->OnZoomErase(dc, m_clientValue);
}

void CZoomWnd::OnPaint(CDeviceContext& dc) {
    if (const auto client = FrontClient())
        client->OnZoomPaint(dc, m_clientValue);
}

void CZoomWnd::OnClose() {
    // With a live view the window stays open until that view handles the posted command.
    if (const auto client = FrontClient())
        client->PostCommand(kCmdToggleScanView);
    else if (m_window)
        m_window->Hide();
}

std::optional<bool> CZoomWnd::MenuCheck(int index) const {
    // at() throws for an index outside the table; a negative one becomes a huge unsigned value and
    // throws too.
    const TZoomMode& mode = kZoomModes.at(static_cast<std::size_t>(index));
    if (mode.mask == 0)
        return std::nullopt;
    return (m_flags & mode.value) != 0;
}

bool CZoomWnd::OnSystemCommand(int command) {
    for (std::size_t i = 0; i < kZoomModes.size(); ++i)
        if (kZoomModes[i].mask != 0 && kZoomModes[i].systemCommand == command) {
            SetZoomMode(static_cast<int>(i));
            return true;
        }
    return false;
}

void CZoomWnd::OnDestroy() {
    // Saving comes before the reset because the geometry is read from the window. A second call
    // finds no window and stores nothing.
    if (m_window && m_store != nullptr) {
        SaveWindowRectById(*m_store, kProfileZoomWindowRect, m_window->Geometry(), m_window->IsMaximisedOrMinimised());
        WriteProfileIntById(*m_store, kProfileZoomWindowFlags, m_flags);
    }
    m_window.reset();
}

}  // namespace corv
