% Two short piano pieces engraved side by side: each line is only 88 mm long, and the page puts a second copy of
% the left half beside it, so every row of the page holds two systems with a white gap between them.
\version "2.24.0"
\paper { #(set-paper-size "a4") left-margin = 12\mm line-width = 88\mm ragged-last-bottom = ##t }
\header { tagline = ##f }
upper = \relative c'' { \clef treble \time 3/4 e4 d c | g'2 e4 | f e d | c2. \break
  a'4 g f | e2 c4 | d e d | c2. \bar "|." }
lower = \relative c { \clef bass \time 3/4 c4 <e g> <e g> | b <d g> <d g> | g, <d' f> <d f> | c2. |
  f4 <a c> <a c> | c, <e g> <e g> | g, <d' f> <d g> | c2. \bar "|." }
\score {
  \new PianoStaff << \new Staff \upper \new Staff \lower >>
  \layout { indent = 0 }
}
