% Systems of eleven staves, as in a small orchestra: woodwinds, brass and strings in bracketed groups, a piano
% brace inside the strings group; three bars of plain notes on every staff, two systems.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
#(set-global-staff-size 13)
\header { title = "Corpus Tutti" tagline = ##f }
ta = \relative c'' { \time 4/4 c4 d e f | g8 f e d c4 e | d4 b c2 \break e4 g c,2 | a'4 g f e | d2 c2 \bar "|." }
tb = \relative c'' { \time 4/4 e4 c g' e | f2 d4 b | c8 d e f g4 g | e2 c2 | d4 e f d | e2 c2 }
tc = \relative c'' { \time 4/4 g4 g a b | c2 b4 a | g8 a b c d4 b | g2 g2 | a4 b c a | b2 g2 }
td = \relative c' { \time 4/4 f4 a g e | d8 e f g a4 f | e2 g4 c | b2 c2 | a4 f g e | f2 e2 }
ba = \relative c { \clef bass \time 4/4 c4 e g e | f2 d4 b | c8 d e f g4 g, | c2 c2 | f4 e d c | g'2 c,2 }
bb = \relative c { \clef bass \time 4/4 c4 c' b a | g2 e4 f | g4 g, c8 d e c | g2 c2 | d4 f e g | f2 c2 }
bc = \relative c' { \clef bass \time 4/4 e4 c d b | c2 a4 f | g8 a b c d4 b | c2 e,2 | f4 a g b | a2 g2 }
\score {
  \new StaffGroup <<
    \new StaffGroup << \new Staff \ta \new Staff \tb \new Staff \td >>
    \new StaffGroup << \new Staff \tc \new Staff \bb >>
    \new StaffGroup <<
      \new Staff \tb \new Staff \td \new Staff \bc \new Staff \ba
      \new PianoStaff << \new Staff \tc \new Staff \bb >>
    >>
  >>
  \layout { }
}
