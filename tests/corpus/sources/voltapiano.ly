% Volta brackets over the top staff of piano systems: first and second endings, one across the line break, and an
% ending for passes 1 and 2 under one bracket.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
upper = \relative c'' {
  \clef treble \time 3/4
  \repeat volta 2 { c4 d e | f2 e4 | } \alternative { { d4 c b | c2. | } { g'4 f e | d2. | } } \break
  \repeat volta 3 { e4 f g | a2 g4 | } \alternative { \volta 1,2 { f4 e d | e2. | } \volta 3 { d4 c b | c2. | } }
  \bar "|."
}
lower = \relative c {
  \clef bass \time 3/4
  c4 e g | a2 g4 | f4 e d | c2. | b4 d g | g,2. |
  c4 d e | f2 e4 | d4 c b | c2. | g4 a b | c2. |
}
\score {
  \new PianoStaff << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
