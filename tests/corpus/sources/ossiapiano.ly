% Ossias on piano systems: one- and two-bar ossia staves at two thirds size above the upper staff, one a system.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { tagline = ##f }
ossia = \with {
  \remove "Time_signature_engraver"
  \remove "Clef_engraver"
  \remove "Key_engraver"
  \magnifyStaff #2/3
  \override BarLine.allow-span-bar = ##f
  \override VerticalAxisGroup.staff-staff-spacing = #'((basic-distance . 7) (minimum-distance . 7) (padding . 0.5) (stretchability . 0))
  alignAboveContext = "up"
}
upper = \fixed c' {
  \clef treble \key d \major \time 3/4
  fis4 a d' | << { cis'2 b4 }
    \new Staff \with \ossia { cis'4 e' b } >> | a8 g fis e d4 | e2. | \break
  d'8 cis' b a g fis | e'8 d' cis' b a g | << { b2. | e'2. }
    \new Staff \with \ossia { b4 d' fis' | e'2. } >> | \break
  fis'8 e' d' cis' b a | << { g4 b a }
    \new Staff \with \ossia { g2 a4 } >> | fis2 r4 | g4 a fis | \break
  a4 b cis' | d'2 e'4 | fis'2 e'4 | << { d'2. }
    \new Staff \with \ossia { d'4 fis' a' } >> \bar "|."
}
lower = \fixed c {
  \clef bass \key d \major \time 3/4
  d4 fis a | a, e g | d fis a | a, e g |
  d8 fis a fis d b, | a,8 cis e cis a, d | g,2. | a,2. |
  b,4 d fis | e, e g | d fis d | g, a d |
  d4 fis a | g, b d | a, a cis | d2. \bar "|."
}
\score {
  \new PianoStaff << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
