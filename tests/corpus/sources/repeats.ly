% Repeat signs, double and final barlines on one staff: a start repeat, an end repeat, a double barline, an end
% and start repeat together, section barlines, and the final barline.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Repeats" tagline = ##f }
\score {
  \relative c'' {
    \clef treble \key c \major \time 4/4
    c4 d e f | g1 \bar ".|:" c,4 e g c | b a g f | e1 \bar ":|." d4 f a d | c2 b \bar "||"
    a4 g f e | d1 \bar ":|.|:" e4 g b d | c b a g | f1 \bar ":|." g4 a b c | d2 c \bar "||" \break
    e4 d c b | a1 \bar ".|:" g4 f e d | c2 e | g1 \bar ":|." f4 e d c | b2 d | c1 \bar "|."
  }
  \layout { }
}
