% Four-part choir: SATB staves joined by a bracket, two systems.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Chorale" tagline = ##f }
global = { \key f \major \time 4/4 }
soprano = \relative c'' { \global a4 a g a | bes c a2 | g4 a bes a | g2 f | \break c'4 c d c | bes a g2 | a4 g f e | f1 \bar "|." }
alto = \relative c' { \global f4 f e f | f g f2 | e4 f g f | f e c2 | f4 f f f | g f e2 | f4 e d c | c1 }
tenor = \relative c' { \clef bass \global c4 c c c | d c c2 | c4 c d c | d c a2 | a4 a bes a | d c c2 | c4 c a g | a1 }
bass = \relative c { \clef bass \global f4 f c f | bes, e f2 | c4 f bes, f' | bes, c f2 | f4 f bes, f' | g a c2 | f,4 c d c | f,1 }
\score {
  \new ChoirStaff <<
    \new Staff \with { instrumentName = "S" } \soprano
    \new Staff \with { instrumentName = "A" } \alto
    \new Staff \with { instrumentName = "T" } \tenor
    \new Staff \with { instrumentName = "B" } \bass
  >>
  \layout { }
}
