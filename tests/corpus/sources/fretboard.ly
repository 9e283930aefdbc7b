% Guitar chord diagrams above a one-staff melody: six-string grids showing three and four frets (the strings run on
% one fret below the last fret line), four-string grids, dots, open-string rings, and barres drawn as an arc over
% the nut; a line without diagrams between them. Every diagram is a \fret-diagram markup on a note, its marks in
% bold type; the notes stay inside the staff, so the diagrams stand close above it.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
\fixed c' {
  \clef treble \key c \major \time 4/4
  g2^\markup \bold \fret-diagram #"h:3;6-o;5-3;4-2;3-o;2-1;1-o;" e4 g |
  a2^\markup \bold \fret-diagram #"h:3;6-o;5-o;4-2;3-2;2-1;1-o;" c'4 a |
  g2^\markup \bold \fret-diagram #"h:3;6-3;5-2;4-o;3-o;2-o;1-3;" b4 d' |
  f1^\markup \bold \fret-diagram #"h:3;c:6-1-0;6-1;5-3;4-3;3-2;2-1;1-1;" | \break
  d'2^\markup \bold \fret-diagram #"h:3;4-o;3-2;2-3;1-2;" f4 a |
  e2^\markup \bold \fret-diagram #"h:4;6-o;5-2;4-2;3-1;2-o;1-o;" g4 b |
  c'2 b4 a | g1 | \break
  a2^\markup \bold \fret-diagram #"w:4;h:3;4-2;3-o;2-1;1-o;" c'4 e' |
  g2^\markup \bold \fret-diagram #"w:4;h:3;4-o;3-2;2-3;1-2;" b4 d' |
  f2^\markup \bold \fret-diagram #"w:4;h:3;c:4-1-0;4-2;3-1;2-1;1-3;" a4 c' |
  e1^\markup \bold \fret-diagram #"w:4;h:3;4-1;3-2;2-o;1-o;" | \break
  b2^\markup \bold \fret-diagram #"h:3;c:5-1-0;5-2;4-3;3-3;2-3;1-1;" d'4 f' |
  a2^\markup \bold \fret-diagram #"h:4;6-o;5-o;4-2;3-2;2-2;1-o;" c'4 e' |
  d'2^\markup \bold \fret-diagram #"h:3;c:6-1-0;6-3;5-3;4-3;3-2;2-1;1-1;" f4 a |
  g1^\markup \bold \fret-diagram #"h:3;6-3;5-2;4-o;3-o;2-3;1-3;" | \break
  c'2 e'4 g | c'2 g4 e | c'2 d'4 e' | c'1 \bar "|."
}
