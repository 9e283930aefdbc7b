#pragma once
// Arranges the connected components of a text crop into text lines: drops specks and what lies outside the
// regions, joins small marks to the body they belong to (the dot of an i, a colon's two dots), then takes
// lines from the top, each read left to right. One builder serves one recognition and owns its image, which
// the component search empties.

#include "ocr/CGlyphComponent.h"
#include "ocr/CPictureInterface.h"

#include <memory>
#include <vector>

namespace corv {

class CTextLineBuilder {
public:
    // Takes ownership of the working image (ink set), replacing the previous one.
    void SetImage(std::unique_ptr<CImage> image) { m_image = std::move(image); }
    void SetRegions(std::vector<TRect> regions) { m_regions = std::move(regions); }
    // Finds the components and fills the line list. Throws std::bad_alloc.
    void Build();

    const std::vector<std::vector<CGlyphComponent>>& Lines() const { return m_lines; }
    std::vector<std::vector<CGlyphComponent>>& Lines() { return m_lines; }
    // The components left after the merging pass and not placed in any line.
    const std::vector<CGlyphComponent>& Components() const { return m_components; }

    // The passes of Build, reachable for tests.
    void KeepInRegions();
    void MergeMarks();
    bool IsRound(CGlyphComponent& component) const;
    // Moves one line out of the components; false when no component can begin a line.
    bool ExtractLine(int expectedHeight);

private:
    std::unique_ptr<CImage> m_image;
    std::vector<CGlyphComponent> m_components;
    std::vector<std::vector<CGlyphComponent>> m_lines;
    std::vector<TRect> m_regions;
    int m_imageHeight = 0;
};

}  // namespace corv
