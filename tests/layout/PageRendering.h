#pragma once
// Draws the laid-out pages of a score the way printing does: every page of the score is registered with one
// score painter at the page origin and its symbols are laid out in the score's boxes, then any page can be drawn
// onto a device (a picture or a PDF page). Shared by the page-drawing tests and the render-pages tool.

#include <filesystem>
#include <string>
#include <vector>

#include "layout/CScorePainter.h"

namespace corv {
class CDeviceContext;
class CScore;
class CScorePage;
class CStandaloneScoreDocument;
}  // namespace corv

namespace corv::test {

// Reads a DIZ document into the score (set up on the document) as the program opens one. A file that cannot
// be read gives the reason in `error`.
enum class DocumentLoad { Loaded, Unreadable, NotAScore };
DocumentLoad LoadScoreDocument(const std::filesystem::path& file, CStandaloneScoreDocument& document, CScore& score,
                               std::string& error);

class CPageRenderer {
public:
    // Page units are 9144 to the inch, so zoom 1 draws 91.44 pixels to the inch.
    CPageRenderer(CScore& score, double zoom);

    CScorePainter& Painter() { return m_painter; }
    // The page's size in device pixels.
    int PixelWidth(const CScorePage& page) const;
    int PixelHeight(const CScorePage& page) const;
    // Page units to device pixels, for probes.
    int ToPixels(int pageUnits) const { return m_painter.Scale(pageUnits); }
    // Draws the page at the device's origin (white paper is the device's own), printed in black or as the screen
    // shows it.
    void Draw(const CScorePage& page, CDeviceContext& device, bool printing = true);
    // Over a drawn page: the outline of every layout box of its rows (symbols red, barlines blue) and the drag
    // handles their owners make (built in the score's handle pool).
    void DrawBoxOutlines(const CScorePage& page, CDeviceContext& device);
    void DrawHandles(const CScorePage& page, CDeviceContext& device);

private:
    CScore& m_score;
    CScorePainter m_painter;
};

}  // namespace corv::test
