% Ossias: one- and two-bar ossia staves above a one-staff melody, several on a page, printed at two thirds size
% close above the bars they replace.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { tagline = ##f }
ossia = \with {
  \remove "Time_signature_engraver"
  \remove "Clef_engraver"
  \remove "Key_engraver"
  \magnifyStaff #2/3
  \override BarLine.allow-span-bar = ##f
  \override VerticalAxisGroup.staff-staff-spacing = #'((basic-distance . 6) (minimum-distance . 6) (padding . 0.5) (stretchability . 0))
  alignAboveContext = "main"
}
\score {
  \new Staff = "main" \fixed c' {
    \clef treble \key g \major \time 4/4
    g4 b8 c' d'4 g | << { e'8 d' c' b a2 }
      \new Staff \with \ossia { e'8 fis' g' e' c'2 } >> | b8 c' d' e' fis'4 g' | a2 r4 d' | \break
    g'8 fis' e' d' c' b a g | fis4 a d' c' | << { b2 a4. g8 | g1 }
      \new Staff \with \ossia { b4 d' c' a | g2 b } >> | \break
    d'8 e' fis' g' a'4 fis' | g'8 a' b' g' e'4 c' | d'2 b4 g | c'8 b a g fis4 d | \break
    g4 b d' g' | fis'4 e'8 d' cis'4 a | d'4 c' b a | << { g2. r4 }
      \new Staff \with \ossia { g2 b4 d' } >> | \break
    e'8 d' c' b a b c' d' | a8 b c' a fis g a b | << { g2 d' | e'1 }
      \new Staff \with \ossia { g4 b d'2 | e'1 } >> \bar "|."
  }
  \layout { }
}
