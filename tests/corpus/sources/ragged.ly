% Ragged single lines: an incipit of two bars whose staff ends well before the middle of the page, a short piece
% on one line that ends a third of the way across, and a piece whose last system is short (ragged-last).
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t tagline = ##f }
\header { title = "Corpus Ragged" }
\score {
  \relative c'' { \clef treble \key f \major \time 3/4 f4 a c | bes2 a4 \bar "|." }
  \layout { ragged-right = ##t }
}
\score {
  \relative c' { \clef treble \time 4/4 c4 e g c | b8 a g f e4 d | c1 \bar "|." }
  \layout { ragged-right = ##t }
}
\score {
  \relative c'' {
    \clef treble \key d \major \time 2/4
    d8 e fis g | a4 fis | g8 fis e d | cis4 a | b8 cis d e | fis4 d | e8 d cis b | a2 |
    d8 e fis g | a4 fis | g8 fis e d | cis4 a | \break
    b4 cis | d2 \bar "|."
  }
  \layout { ragged-last = ##t }
}
