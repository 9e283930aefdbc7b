#pragma once
// The questions a recognition run asks the user: about a low-resolution page, and whether to go on after a
// page failed. The shell implements them on its
// UI thread; recognition workers call them while they hold the run's lock, so they are asked one at a time.

#include <string>

namespace corv {

enum class LowResolutionChoice { Rescan, Continue };
enum class RescaleChoice { Rescale, DoNotRescale };
enum class PageFailedChoice { Continue, Cancel };

class IRecognitionQuestions {
public:
    virtual ~IRecognitionQuestions() = default;
    // `text` is the formatted question; the buttons' texts are the choices' labels of the string table.
    virtual LowResolutionChoice AskLowResolution(const std::string& text) = 0;
    virtual RescaleChoice AskRescale(const std::string& text) = 0;
    // `text` says which page failed; OK goes on with the next page, Cancel stops the run.
    virtual PageFailedChoice AskPageFailed(const std::string& text) = 0;
};

}  // namespace corv
