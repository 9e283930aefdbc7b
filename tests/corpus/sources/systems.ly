% Systems of two, three, four and six staves, one system each, four bars of plain notes on every staff: a
% bracketed pair, a brace over three staves, a bracketed four, and six staves in two bracketed groups of three
% under one square bracket. Treble and bass clefs; quarters, halves and beamed eighths, one voice a staff.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
#(set-global-staff-size 17)
\header { title = "Corpus Systems" tagline = ##f }
ta = \relative c'' { \time 4/4 c4 d e f | g8 f e d c4 e | d4 b c2 | e4 g c,2 }
tb = \relative c'' { \time 4/4 e4 c g' e | f2 d4 b | c8 d e f g4 g | e2 c2 }
tc = \relative c'' { \time 4/4 g4 g a b | c2 b4 a | g8 a b c d4 b | g2 g2 }
td = \relative c' { \time 4/4 f4 a g e | d8 e f g a4 f | e2 g4 c | b2 c2 }
ba = \relative c { \clef bass \time 4/4 c4 e g e | f2 d4 b | c8 d e f g4 g, | c2 c2 }
bb = \relative c { \clef bass \time 4/4 c4 c' b a | g2 e4 f | g4 g, c8 d e c | g2 c2 }
bc = \relative c' { \clef bass \time 4/4 e4 c d b | c2 a4 f | g8 a b c d4 b | c2 e,2 }
\score { \new ChoirStaff << \new Staff \ta \new Staff \ba >> \layout { } }
\score { \new GrandStaff << \new Staff \tb \new Staff \td \new Staff \bb >> \layout { } }
\score { \new ChoirStaff << \new Staff \tc \new Staff \ta \new Staff \bc \new Staff \ba >> \layout { } }
\score {
  \new StaffGroup <<
    \new ChoirStaff << \new Staff \td \new Staff \tb \new Staff \tc >>
    \new ChoirStaff << \new Staff \bb \new Staff \bc \new Staff \ba >>
  >>
  \layout { }
}
