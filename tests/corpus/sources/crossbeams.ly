% Piano systems with beams between the staves: eighth and sixteenth groups whose notes change staff inside the
% group (the beam runs in the gap, stems up from the lower staff and down from the upper one), a group on the
% lower staff beamed above it into the gap, and plain bars between; three systems.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Crossbeams" tagline = ##f }
upper = {
  \clef treble \time 4/4
  c''4 e'' d'' c'' | c'8[ \change Staff = "down" g e c] \change Staff = "up" e'[ g' c'' e''] |
  d''4 f'' e''2 | g'8[ \change Staff = "down" b, d g] \change Staff = "up" b'[ d'' \change Staff = "down" g b] |
  \break \change Staff = "up"
  e''4 c'' d'' b' | a'16[ c'' \change Staff = "down" e c] \change Staff = "up" a'[ c'' \change Staff = "down" e a,]
  \change Staff = "up" c''2 | f''4 e'' d'' c'' |
  e'8[ \change Staff = "down" c g, c] \change Staff = "up" e'[ g' \change Staff = "down" e c] | \break
  \change Staff = "up"
  b'4 d'' g'' f'' | e''8[ \change Staff = "down" g] \change Staff = "up" c''[ \change Staff = "down" e]
  \change Staff = "up" g'2 | d''4 c'' b' a' | c''1 \bar "|."
}
lower = {
  \clef bass \time 4/4
  c4 g e g | s1 | b,4 g d g | s1 |
  c4 e g c' | s1 | a,4 c e a | s1 |
  g,4 b, d g | s2 e8[ g] \stemUp c'[ e'] \stemNeutral | f,4 a, c f | c1
}
\score {
  \new PianoStaff << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
