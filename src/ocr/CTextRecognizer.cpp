/*
 * Runs recognition on a rectangle of a bilevel page bitmap, the results gathering in the engine.
 * CropInk checks and decodes the page and returns the rectangle with ink set; RecognizeLines
 * splits it into lines of components for the engine, while RecognizeWord hands the crop over
 * whole. Once it has a crop, a call points the engine at an image it owns itself and resets that
 * pointer to null before returning. MakePageDib writes a page in the layout CropInk reads.
 */
#include "ocr/CTextRecognizer.h"

#include "imaging/RasterCrop.h"
#include "ocr/CTextLineBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace corv {

namespace {

constexpr std::size_t kColorTableBytes = 8;

}  // namespace

CTextRecognizer::CTextRecognizer(const TOcrModelTables& tables)
    : m_engine(std::make_unique<CTextRecognizerEngine>(tables)) {}

CTextRecognizer::~CTextRecognizer() = default;

std::unique_ptr<CImage> CTextRecognizer::CropInk(std::span<const std::uint8_t> pageDib, int left, int top, int right,
                                                 int bottom) {
    if (left < 0 || top < 0 || right <= left || bottom <= top || pageDib.size() < kBitmapHeaderSize)
        return nullptr;
    const std::size_t headerSize = static_cast<std::size_t>(pageDib[0]) | static_cast<std::size_t>(pageDib[1]) << 8 |
                                   static_cast<std::size_t>(pageDib[2]) << 16 |
                                   static_cast<std::size_t>(pageDib[3]) << 24;
    // The page is at least one header long here, so the subtraction cannot wrap. With a 40-byte
    // header the pixel rows begin at byte 48.
    if (headerSize < kBitmapHeaderSize || headerSize > pageDib.size() - kColorTableBytes)
        return nullptr;
    const CBitmapInfoHeader header = DecodeBitmapHeader(pageDib.first<kBitmapHeaderSize>());
    if (header.biBitCount != 1)
        return nullptr;
    // The colour table is not consulted: the bits are taken as they are, a set bit being paper.
    const auto page = CreateImageFromDib(header, {}, pageDib.subspan(headerSize + kColorTableBytes));
    if (page == nullptr || left >= GetImageWidth(*page) || top >= GetImageHeight(*page))
        return nullptr;
    auto crop = std::make_unique<CImage>();
    crop->Attach(CropImage(*page, left, top, right - left, bottom - top));
    if (!crop->IsValid())
        return nullptr;
    // In the page a set bit is paper; from here on a set bit is ink, as the line builder expects.
    crop->Invert();
    return crop;
}

void CTextRecognizer::RecognizeLines(std::span<const std::uint8_t> pageDib, int left, int top, int right, int bottom) {
    const std::size_t kept = m_engine->Results().size();
    try {
        auto working = CropInk(pageDib, left, top, right, bottom);
        if (working == nullptr)
            return;
        auto reference = std::make_unique<CImage>(working->Width(), working->Height());
        if (!reference->IsValid())
            throw std::bad_alloc();
        // The component search empties the working image, so the engine is given this copy, which
        // still holds the text.
        reference->Blit(0, 0, *working);

        m_regions.push_back({0, 0, right - left, bottom - top});
        CTextLineBuilder builder;
        builder.SetRegions(m_regions);
        builder.SetImage(std::move(working));
        builder.Build();

        m_engine->SetImage(reference.get(), left, top);
        TTextResult work;
        for (auto& line : builder.Lines())
            for (CGlyphComponent& component : line) {
                CImage* image = component.Image();
                // Component images hold ink as 0, as IsRound reads them; the engine is given ink
                // as set bits, the same as in RecognizeWord.
                image->Invert();
                work.ink = component.pixels;
                m_engine->RecognizeWordRect(
                    *image,
                    {component.left, component.top, component.left + component.width, component.top + component.height},
                    work, true);
            }
        m_engine->PostProcess();
        // reference is destroyed at the end of this block, so the engine must let go of it first.
        m_engine->SetImage(nullptr, 0, 0);
    } catch (const std::bad_alloc&) {
        // Out of memory: the call adds nothing.
        m_engine->SetImage(nullptr, 0, 0);
        auto& results = m_engine->Results();
        // Taking the smaller count means the list can be cut back here but never grown.
        results.resize(std::min(results.size(), kept));
    }
}

void CTextRecognizer::RecognizeWord(std::span<const std::uint8_t> pageDib, int left, int top, int right, int bottom) {
    const std::size_t kept = m_engine->Results().size();
    try {
        const auto crop = CropInk(pageDib, left, top, right, bottom);
        if (crop == nullptr)
            return;
        m_engine->SetImage(crop.get(), left, top);
        TTextResult work;
        // The crop is recognised as a single image: no components are searched and PostProcess is
        // not run.
        m_engine->RecognizeWordRect(*crop, {0, 0, crop->Width(), crop->Height()}, work, false);
        m_engine->SetImage(nullptr, 0, 0);
    } catch (const std::bad_alloc&) {
        m_engine->SetImage(nullptr, 0, 0);
        auto& results = m_engine->Results();
        results.resize(std::min(results.size(), kept));
    }
}

std::vector<std::uint8_t> MakePageDib(const CImage& image) {
    const int width = image.Width();
    const int height = image.Height();
    // Rows are padded to a multiple of 4 bytes: a width of 33 gives 64 / 32 * 4 = 8.
    const std::size_t stride = static_cast<std::size_t>((width + 31) / 32 * 4);
    // Filling with 0xFF makes every pixel paper, so only ink has to be written below and the
    // padding bits stay set.
    std::vector<std::uint8_t> dib(kBitmapHeaderSize + kColorTableBytes + stride * static_cast<std::size_t>(height),
                                  0xFF);
    CBitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 1;
    header.biSizeImage = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height));
    header.biClrUsed = 2;
    EncodeBitmapHeader(header, std::span<std::uint8_t, kBitmapHeaderSize>(dib.data(), kBitmapHeaderSize));
    const std::uint8_t colors[kColorTableBytes] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(dib.data() + kBitmapHeaderSize, colors, kColorTableBytes);
    std::uint8_t* rows = dib.data() + kBitmapHeaderSize + kColorTableBytes;
    for (int y = 0; y < height; ++y) {
        // A positive height in the header means that the bottom row is stored first, so image row
        // 0 goes last.
        std::uint8_t* row = rows + static_cast<std::size_t>(height - 1 - y) * stride;
        // The leftmost pixel is the highest bit of its byte: ink at x = 10 clears 0x20 in byte 1.
        for (int x = 0; x < width; ++x)
            if (image.GetPixel(x, y) != 0)
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] & ~(0x80 >> (x % 8)));
    }
    return dib;
}

}  // namespace corv
