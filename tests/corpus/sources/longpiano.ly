% Piano systems with ties, slurs, hairpins between the staves and pedal lines with notches under the lower staff.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
upper = \relative c'' { \clef treble \time 4/4
  c4( d e f) | g2~ g4 f | e4\< f g a | b1\! | \break
  c4\> b a g | f2.\! e4 | d4( e f) g~ | g1 | \break
  a4( g f e | d c b a) | g2\< a4 b\! | c1 | \break
  e8( d c d e f g a) | b2\> a\! | g4 f e d~ | d1 \bar "|."
}
lower = \relative c { \clef bass \time 4/4 \set Staff.pedalSustainStyle = #'bracket
  c2\sustainOn e4 g\sustainOff\sustainOn | c,2 e4 g\sustainOff | c,1\sustainOn | g'1\sustainOff | \break
  f2\sustainOn a\sustainOff\sustainOn | c,1\sustainOff | g'2(\sustainOn b) | g1\sustainOff | \break
  a2\sustainOn c\sustainOff\sustainOn | f,1\sustainOff\sustainOn | g2 b\sustainOff | c,1 | \break
  c2(\sustainOn e) | f1\sustainOff\sustainOn | g2\sustainOff\sustainOn g,2 | c1\sustainOff \bar "|."
}
\score { \new PianoStaff << \new Staff \upper \new Staff \lower >> }
