// Recognisers on several threads at once share only the constant model tables: every thread reads the golden
// crops and gets what one thread alone gets.
#include "ocr/CTextRecognizer.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace corv {
namespace {

std::vector<std::string> ReadAll(const std::vector<std::unique_ptr<CImage>>& crops) {
    std::vector<std::string> texts;
    for (const auto& crop : crops) {
        CTextRecognizer recognizer;
        recognizer.RecognizeLines(MakePageDib(*crop), 0, 0, crop->Width(), crop->Height());
        std::string text;
        for (const TTextResult& r : recognizer.GetResults())
            text += r.text + "@" + std::to_string(r.left) + "," + std::to_string(r.top) + " ";
        texts.push_back(text);
    }
    return texts;
}

TEST(CTextRecognizerThreadsTest, ThreadsReadAsOneThreadDoes) {
    std::vector<std::unique_ptr<CImage>> crops;
    for (const auto& crop : test::ReadGoldenManifest())
        if (crop.kind != "reject" && crops.size() < 40)
            crops.push_back(test::ReadGoldenCrop(crop));
    ASSERT_FALSE(crops.empty());
    const auto expected = ReadAll(crops);
    std::vector<std::vector<std::string>> found(4);
    std::vector<std::thread> threads;
    for (auto& texts : found)
        threads.emplace_back([&crops, &texts] { texts = ReadAll(crops); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& texts : found)
        EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace corv
