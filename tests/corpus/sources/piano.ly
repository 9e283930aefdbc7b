% Piano grand staff: brace, chords, two voices in the upper staff, four systems.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Piano" tagline = ##f }
upper = \relative c'' {
  \clef treble \key d \major \time 3/4
  << { fis4 a d | cis2 b4 | a8 g fis e d4 | e2. | } \\ { d,2 fis4 | e2 g4 | fis2 a,4 | cis2. | } >>
  <d fis a>4 <cis e a> <d fis b> | <e g cis>2 <d fis d'>4 | \break
  << { b'4 cis d | e2 fis4 | g8 fis e d cis b | a2. | } \\ { g2 a4 | b2 d4 | e2 g,4 | fis2. | } >>
  <a, d fis>4 <b d g> <cis e a> | <d fis d'>2. | \break
  fis'8 e d cis b a | g4 <b d> <a cis> | <fis a d>2 r4 | <g b e>4 <a cis e> <a d fis> |
  d8[ cis] b[ a] g[ fis] | e2. | \break
  << { a4 b cis | d2 e4 | fis2 e4 | d2. \bar "|." } \\ { fis,2 g4 | a2 cis4 | d2 cis4 | a2. } >>
}
lower = \relative c {
  \clef bass \key d \major \time 3/4
  d4 <fis a> <fis a> | a, <e' g> <e g> | d <fis a> <fis a> | a, <e' g> <e g> |
  d2 b4 | a2 d4 |
  g,4 <d' g> <d g> | a <e' a> <e a> | e <g b> <g b> | d <fis a> <fis a> |
  fis2 e4 | d2. |
  b4 <d fis> <d fis> | e, <e' g> <e g> | d <fis a> d | g, <a a'> <d a'> |
  b2 e4 | a,2. |
  d4 <fis a> <a d> | g, <b' d> <g b> | a, <a' d> <a cis> | d,2. \bar "|."
}
\score {
  \new PianoStaff << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
