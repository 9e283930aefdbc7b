#pragma once
// A book for the benchmarks that need recognised pages: the ten pages of the run test's multi-page TIFF (melody,
// piano, choir, dense, ragged and repeats pages at 200 to 400 dpi) over and over, recognised with the sign
// stage, merged and finished as the Recognize command does it.

namespace corv {

class CScore;
class CStandaloneScoreDocument;

// Recognises a book of `pages` pages with `workers` workers (0: one per hardware thread) into `score`, whose
// document is `document`. False when the run failed.
bool RecogniseBook(int pages, int workers, CStandaloneScoreDocument& document, CScore& score);

}  // namespace corv
