#pragma once
// The recognition run's page preparation: before a page is recognised the worker that took it makes its image
// bilevel, checks its resolution (asking the user about low resolutions), derives the page's size class and
// orientation, turns it when the recognizer found it skewed, and frees it afterwards. The Recognize command owns
// one session per run; the run-wide answers live in it and are read and written only under the run's lock.

#include "imaging/RasterImage.h"
#include "recognition/driver/CPageRecognizer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace corv {

class CGear;
class IRecognitionQuestions;

// A page of the run's page list: its holder loads the page when it is needed.
struct TRecogItem {
    CGear* gear = nullptr;
    std::filesystem::path path;  // empty: the holder already holds the page
    int pageNumber = 1;
    bool partMarker = false;  // holds no page: the page after it begins a new part of the score
};

// What one worker knows of the page it took.
struct TRecogPageJob {
    TRecogItem* item = nullptr;
    int pageNumber = 0;
    int dpiX = 0;  // the image's resolution after preparation, as later stages see it
    int dpiY = 0;
    int sizeClass = 0;  // 0 up to 11 inches, 1 up to 11.7, 2 up to 14, 3 above (the list's longer side)
    int landscape = 0;
    double widthInches = 0;
    double heightInches = 0;
    bool firstAttempt = true;
    int skew = 0;         // the recognizer's skew indicator of a skewed first attempt
    double turnedBy = 0;  // degrees clockwise the page was turned by, all turns together
    // The page as prepared before its first turn; every later turn starts from it.
    std::shared_ptr<const RasterImage> prepared;
};

class CRecogSession {
public:
    // `listWidth` and `listHeight` are the largest page width and height of the run's page list in inches
    // (pages of 200 to 1200 dpi; 0 when there are none).
    CRecogSession(IRecognitionQuestions& questions, double listWidth, double listHeight);

    // Loads the item's page when its holder has none and makes it bilevel: the part of the preparation that asks
    // nothing and touches only the item, so a worker does it without the run's lock. False when the page has
    // no image.
    static bool LoadBilevelPage(TRecogItem& item);
    // Binarises the page when it is not bilevel, checks its resolution, derives its geometry. False when the
    // page has no image or the user chose to rescan it.
    bool PreparePage(TRecogPageJob& job);
    // Turns the page so that staves drifting one pixel every `skew` pixels lie level, then prepares it again.
    bool RetryRotated(TRecogPageJob& job, double skew);
    // The turn, in degrees clockwise, that levels a page whose first attempt found `table` skewed. The table's
    // skew counts whole pixels of drift over each stave, so it is coarse on short staves or stave pieces: one
    // pixel more or less over a 700-pixel piece is a tenth of a degree, which leaves the turned page's lines
    // drifting by five pixels over its width. `measured` (degrees, 0 when not measured), the staff-line skew of
    // the whole page, is taken instead when the table's skew rests on one or two staves and agrees with it
    // within that coarseness, yet the two turns would leave the lines of a page `pageWidth` pixels wide apart by
    // more than that: it is the same turn, measured finer. Otherwise the table's skew gives the turn. `sixthInch`
    // is the page's sixth of an inch in pixels, by which the stave's end samples are read inside its ends.
    static double TurnForSkew(const TSystemTable& table, double measured, int pageWidth, int sixthInch);
    // Turns the page by `degrees` clockwise, then prepares it again. A page already turned is turned from the
    // page as first prepared, by all its turns together: turning the turned page again would shear its lines,
    // already stepped by the first turn, into zigzags.
    bool RetryTurned(TRecogPageJob& job, double degrees);
    // The road of one prepared page through `recognizer`: a page whose staff lines the raster library's skew
    // estimate finds turned by two degrees or more is turned by that estimate first; a page found skewed on its
    // first attempt is turned by the recognizer's skew and recognised once more; a page on which no stave was
    // found is turned once by the raster library's estimate and recognised again before it is given up.
    PageResult RecognizeJob(TRecogPageJob& job, CPageRecognizer& recognizer);
    // The run's lock: a retried page is prepared again under it, as the first preparation was.
    void SetRunLock(std::mutex* lock) { m_runLock = lock; }
    // Frees the page image and the prepared copy; false when there was no image.
    bool ReleasePage(TRecogPageJob& job);

    // The size class of a page whose longer side measures `inches`.
    static int SizeClass(double inches);

    // Run-wide state: set when the user asked for a rescan; the rescale answer (0 not asked, 1 rescale, 2 not).
    bool RescanRequested() const { return m_rescanRequested; }
    int RescaleAnswer() const { return m_rescaleAnswer; }

private:
    IRecognitionQuestions& m_questions;
    double m_listWidth;
    double m_listHeight;
    int m_rescaleAnswer = 0;
    bool m_rescanRequested = false;
    std::mutex* m_runLock = nullptr;
};

}  // namespace corv
