% Piano systems whose barlines a stave alone hides: bars of whole rests beside bars of notes, beams that cross
% from one staff to the other over the barlines' positions, and arpeggios drawn across both staves (never a
% barline); three systems.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Rests" tagline = ##f }
upper = {
  \clef treble \time 4/4
  R1 | c''4 e'' g'' c''' | r1 | <c' e' g' c''>1\arpeggio | R1 | d''4 f'' a'' d''' | r1 | <b d' g' b'>1\arpeggio |
  \break
  c'8[ \change Staff = "down" g e c] \change Staff = "up" e'[ g' c'' e''] | R1 |
  b8[ \change Staff = "down" g d b,] \change Staff = "up" d'[ g' b' d''] | r1 | <c' e' g' c''>1\arpeggio | \break
  R1 | e''4 d'' c'' b' | r1 | c'8[ \change Staff = "down" g e c] \change Staff = "up" e'[ g' c'' e''] |
  c''1 \bar "|."
}
lower = {
  \clef bass \time 4/4
  c4 e g c' | R1 | c2 g | <c e g c'>1\arpeggio | f4 a c' f' | r1 | g,2 d | <g, b, d g>1\arpeggio |
  s1 | c'4 g e c | s1 | g2 d | <c e g c'>1\arpeggio |
  c4 g, e, g, | r1 | a,2 e | s1 | c1 \bar "|."
}
\score {
  \new PianoStaff \with { connectArpeggios = ##t } << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
