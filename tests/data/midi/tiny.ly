% Three small pieces for the MIDI file tests: notes, chords, ties across bar lines, a tempo and a time change,
% two staves on two channels, dynamics and a program change through the instrument name.
\version "2.24.0"
\book {
  \bookOutputName "tiny-melody"
  \score {
    \new Staff { \tempo 4 = 96 \time 3/4 c'4 d'8 e' f'4~ | f'2. | \time 2/4 g'8 a' b'4 | c''2 \bar "|." }
    \midi { }
  }
}
\book {
  \bookOutputName "tiny-duo"
  \score {
    <<
      \new Staff \with { midiInstrument = "violin" } { \key g \major g'4\p a' b'\f c'' | <d'' fis''>1 }
      \new Staff \with { midiInstrument = "cello" } { \clef bass g,2 d | g,1 }
    >>
    \midi { }
  }
}
\book {
  \bookOutputName "tiny-drums"
  \score {
    \new DrumStaff \drummode { bd4 sn8 sn hh4 hh | bd4. sn8 r2 }
    \midi { \tempo 4 = 140 }
  }
}
