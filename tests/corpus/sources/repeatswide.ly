% Repeat signs whose thick and thin strokes stand far apart (0.7 staff spaces), so the dots stand further from
% the thin stroke than usual; start and end repeats, a combined end-and-start repeat and a final barline on one
% staff.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Wide Repeats" tagline = ##f }
\score {
  \relative c'' {
    \clef treble \time 4/4
    c4 d e f | g1 \bar ".|:" c,4 e g c | b a g f | e1 \bar ":|.|:" d4 f a d | c2 b \bar "||"
    a4 g f e | d1 \bar ":|." e4 g b d | c b a g | f1 \bar "|."
  }
  \layout { \context { \Staff \override BarLine.kern = #7 } }
}
