% Orchestral page: woodwinds and strings each joined by a bracket, a horn between them, a line joining every
% staff of the system at its left edge, barlines drawn through each group only; three systems.
\version "2.24.0"
#(set-global-staff-size 16)
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Orchestra" tagline = ##f }
flute = \relative c''' { \time 4/4 c4 b a g | f1 | e4 f g a | b2 c | d4 c b a | g1 | a4 b c d | e1 |
  c4 b a g | f2 e | d1 | c1 \bar "|." }
oboe = \relative c'' { e2 f | a1 | g2 e | d1 | f2 e | d1 | c2 e | g1 | e2 d | c1 | b1 | c1 \bar "|." }
horn = \relative c' { g1 | c1 | g2 c | g1 | c1 | g2 c | e1 | c1 | g1 | c2 g | g1 | c1 \bar "|." }
vone = \relative c'' { c8 d e f g a b c | a1 | g8 f e d c d e f | g1 | e8 f g a b c d e | d1 |
  c8 b a g f e d c | e1 | g8 a b c d c b a | g1 | f8 e d c b a g f | e1 \bar "|." }
vtwo = \relative c' { e4 g e g | f1 | e4 c e g | d1 | g4 e g b | b1 | a4 f a c | c1 | e4 d c b | c1 | d2 b |
  c1 \bar "|." }
cello = \relative c { \clef bass c1 | f,1 | c'2 e | g1 | c,1 | g1 | f1 | c'1 | c2 g | c1 | g1 | c,1 \bar "|." }
\score {
  <<
    \new StaffGroup << \new Staff \flute \new Staff \oboe >>
    \new Staff \horn
    \new StaffGroup << \new Staff \vone \new Staff \vtwo \new Staff \cello >>
  >>
  \layout { indent = 0 }
}
