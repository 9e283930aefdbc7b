% Piano systems with arpeggios before chords of stemmed notes, on one staff and drawn across both staves, and
% bars repeated by the measure-repeat sign, on one staff and on both; plain bars between; three systems.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Arpeggios" tagline = ##f }
upper = {
  \clef treble \time 4/4
  <c' e' g'>2\arpeggio e''4 g'' | \repeat percent 2 { c''4 d'' e'' f'' } | g'4 <d' g' b'>4\arpeggio b'2 |
  <e' g' c''>2\arpeggio g'2 | \break
  \repeat percent 3 { e''8 d'' c'' d'' e''4 e'' } | a'4 c'' <f' a' c''>2\arpeggio | \break
  \repeat percent 2 { g'4 b' d'' g'' } | <c' e' g' c''>4\arpeggio g' e' c' | d''2 <g' b' d''>2\arpeggio |
  c''1 \bar "|."
}
lower = {
  \clef bass \time 4/4
  <c e g>2\arpeggio c4 e | \repeat percent 2 { c4 g e g } | g,4 <g, b, d>4\arpeggio d2 |
  <c e g>2\arpeggio c2 | \break
  c4 e g e | \repeat percent 2 { f,4 a, c a, } | f,2 <f, a, c>2 | \break
  g,4 b, d b, | <c e g>4\arpeggio c e g | \repeat percent 2 { g,2 d } |
  c1 \bar "|."
}
\score {
  \new PianoStaff \with { connectArpeggios = ##t } << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
