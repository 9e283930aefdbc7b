#pragma once
// The questions page preparation asks the user about a low-resolution page. The shell implements them on its
// UI thread; recognition workers call them while they hold the run's lock, so they are asked one at a time.

#include <string>

namespace corv {

enum class LowResolutionChoice { Rescan, Continue };
enum class RescaleChoice { Rescale, DoNotRescale };

class IRecognitionQuestions {
public:
    virtual ~IRecognitionQuestions() = default;
    // `text` is the formatted question; the buttons' texts are the choices' labels of the string table.
    virtual LowResolutionChoice AskLowResolution(const std::string& text) = 0;
    virtual RescaleChoice AskRescale(const std::string& text) = 0;
};

}  // namespace corv
