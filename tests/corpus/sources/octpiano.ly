% Octave lines between and around the staves of piano systems: 8va over the upper staff and under it (in the gap),
% 8vb under the lower staff and over it, short and across line breaks, with and without hooks; multi-measure rests.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
upper = \relative c'' { \clef treble \time 4/4 \compressMMRests {
  c4 \ottava #1 e' f g | \ottava #0 b,4 c d e | R1*4 | g,4 a b c | \break
  \ottava #-1 c,4 b a g | \ottava #0 c'4 d e f | R1*12 | e4 d c b | \break
  \once \override Staff.OttavaBracket.edge-height = #'(0 . 0) \ottava #1 a'4 b c d | \ottava #0 g,,4 a b c | e4 f g a | \break
  c4 d e \ottava #-1 f, | e4 d c b | \break
  a4 b c d | \ottava #0 g''4 f e d | R1*2 | c1 \bar "|."
} }
lower = \relative c { \clef bass \time 4/4 \compressMMRests {
  c4 d e f | g4 a b c | R1*4 | \ottava #-1 c,,4 d e f | \break
  \ottava #0 g'4 f e d | c4 d e f | R1*12 | \ottava #1 c'4 d e f | \break
  \ottava #0 g,,4 a b c | \once \override Staff.OttavaBracket.edge-height = #'(0 . 0) \ottava #-1 c,4 d e f | \ottava #0 g'4 f e d | \break
  c4 d e f | g4 f e d | \break
  c4 d e f | g4 f e d | R1*2 | c1 \bar "|."
} }
\score { \new PianoStaff << \new Staff \upper \new Staff \lower >>
  \layout { \context { \Score \override MultiMeasureRest.expand-limit = #1 } } }
