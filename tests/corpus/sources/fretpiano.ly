% Guitar chord diagrams over the lower staff of piano systems, with the upper staff above them; the upper staff
% carries none. Six-string grids showing three and four frets, four-string grids, dots, open-string rings and barres
% over the nut, the marks in bold type; the notes stay inside the staves.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
upper = \fixed c' {
  \clef treble \time 4/4
  e2 g | f2 a | d2 g | c'1 | \break
  a2 c' | e2 gis | b2 d' | e'1 | \break
  c'2 e' | g2 b | f2 a | c'1 \bar "|."
}
lower = \fixed c {
  \clef bass \time 4/4
  c2^\markup \bold \fret-diagram #"h:3;6-o;5-3;4-2;3-o;2-1;1-o;" e |
  f2^\markup \bold \fret-diagram #"h:3;c:6-1-0;6-1;5-3;4-3;3-2;2-1;1-1;" a |
  g2^\markup \bold \fret-diagram #"h:3;6-3;5-2;4-o;3-o;2-o;1-3;" b |
  c1^\markup \bold \fret-diagram #"w:4;h:3;4-o;3-o;2-o;1-3;" | \break
  a2^\markup \bold \fret-diagram #"h:4;6-o;5-o;4-2;3-2;2-1;1-o;" c |
  e2^\markup \bold \fret-diagram #"h:4;6-o;5-2;4-2;3-1;2-o;1-o;" gis |
  b,2^\markup \bold \fret-diagram #"h:3;c:5-1-0;5-2;4-3;3-3;2-3;1-2;" d |
  e1 | \break
  c2^\markup \bold \fret-diagram #"w:4;h:3;4-2;3-o;2-1;1-o;" e |
  g2^\markup \bold \fret-diagram #"h:3;6-3;5-2;4-o;3-o;2-3;1-3;" b |
  f2^\markup \bold \fret-diagram #"w:4;h:3;c:4-1-0;4-2;3-1;2-1;1-3;" a |
  c1^\markup \bold \fret-diagram #"h:3;4-o;3-2;2-3;1-2;" \bar "|."
}
\score {
  \new PianoStaff << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
