#pragma once
// The ties the score builder cuts at a line or page break: the builder makes a tie of each half it sees, one
// holding only its start note at the end of a line and one holding only its end note at the start of the next.
// Once the pages are merged into one part, the two halves become one tie again.

namespace corv {

class CSystemManager;

// Each tie that holds only its end note joins the tie holding only its start note at the same pitch in the bar
// before (the two halves of one tie across a line or page break); halves left alone are deleted, since a tie is
// only kept with both its notes.
void JoinTieHalves(CSystemManager& manager);

}  // namespace corv
