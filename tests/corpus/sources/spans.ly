% Three-staff keyboard systems joined by span bars, with chords whose one stem joins heads on all three staves:
% the stem rises from the bass staff through the middle staff to above the top staff's head.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Spans" tagline = ##f }
\layout { \context { \PianoStaff \consists "Span_stem_engraver" } }
% A head on the top or bottom staff that hangs on the middle staff's stem.
top = #(define-music-function (m) (ly:music?) #{ \stemUp \crossStaff { #m } \stemDown #})
bottom = #(define-music-function (m) (ly:music?) #{ \crossStaff { #m } #})
upper = \relative c'' { \time 4/4 \stemDown
  \top c4 e d c | \top b2 c4 d | e4 d \top c4 b | c2 r2 | \break
  a4 \top b4 c d | \top e2 d4 c | b4 c d \top e4 | c2 \top g2 | \break
  \top e'4 d c b | a2 \top b4 c | d4 c b a | \top g1 \bar "|." }
middle = \relative c' { \time 4/4 \stemUp
  e4 g f e | d2 e4 f | g4 f e d | e2 r2 |
  c4 d e f | g2 f4 e | d4 e f g | e2 b2 |
  g'4 f e d | c2 d4 e | f4 e d c | b1 }
lower = \relative c { \clef bass \time 4/4 \stemUp
  \bottom c4 c d e | \bottom g2 c,4 b | c4 d \bottom e4 g | c,2 r2 |
  f4 \bottom g4 a b | \bottom c2 b4 a | g4 a b \bottom c4 | c2 \bottom g2 |
  \bottom c4 b a g | f2 \bottom g4 a | b4 a g f | \bottom g1 }
\score {
  \new PianoStaff <<
    \new Staff \upper
    \new Staff \middle
    \new Staff \lower
  >>
  \layout { }
}
