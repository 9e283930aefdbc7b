#pragma once
// Runs the page road of a page recognizer on a page of tests/data/corpus, prepared as a recognition run
// prepares it, for the tests of the sign passes.

#include "recognition/driver/CPageRecognizer.h"

#include <functional>
#include <string>

namespace corv {
class CGear;
}

namespace corv::test {

// The recognizer's result on corpus page `name` (without extension); `loaded` is false when the page could not
// be read or prepared (the result is then Failed); `turnedBy` gets the degrees the run turned the page by.
PageResult RunCorpusPage(const std::string& name, CPageRecognizer& recognizer, bool* loaded = nullptr,
                         double* turnedBy = nullptr);
// The same, telling `prepared` the page's holder once the page is ready for the recognizer. The holder lives until
// the run returns; a turned page replaces its image, so read the image where it is needed.
PageResult RunCorpusPageWithHolder(const std::string& name, CPageRecognizer& recognizer,
                                   const std::function<void(const CGear&)>& prepared, double* turnedBy = nullptr);

// The top and bottom line of a stave at x.
struct TStaveLinesAt {
    int top = 0;
    int bottom = 0;
};
TStaveLinesAt LinesAt(const TStaveEntry& entry, int x);

}  // namespace corv::test
