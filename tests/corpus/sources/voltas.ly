% Volta brackets over one staff: first and second endings, the second one left open at the end of its line; an
% ending for passes 1 and 2 under one bracket followed by a closed third ending; first and second endings closed
% inside a line.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
\score {
  \relative c'' {
    \clef treble \time 4/4
    \repeat volta 2 { c4 d e f | g1 | } \alternative { { a4 g f e | d1 | } { e4 f g a | c1 | } } \break
    \repeat volta 3 { e,4 d c b | a2 c | } \alternative { \volta 1,2 { d4 e f g | a1 | } \volta 3 { g4 f e d | c1 | } } \break
    \repeat volta 2 { c4 e d f | e2 g | } \alternative { { f4 a g b | } { a4 g b c | } } d1 \bar "|."
  }
  \layout { }
}
