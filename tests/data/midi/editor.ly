% A duet for the MIDI editor's round trip through a file: the violin's first two bars start with eighth
% triplets, which a snap to eighths moves and lengthens; the cello plays on the beats. Four bars of 4/4.
\version "2.24.0"
\book {
  \bookOutputName "editor-duet"
  \score {
    <<
      \new Staff \with { midiInstrument = "violin" } {
        \tuplet 3/2 { c''8\mf d'' e'' } f''4 g''2 | \tuplet 3/2 { a''8 g'' f'' } e''4 d''2 | c''2\f e'' | g'1
      }
      \new Staff \with { midiInstrument = "cello" } { \clef bass c2\p g, | c2 g, | f,2 a, | c1 }
    >>
    \midi { }
  }
}
