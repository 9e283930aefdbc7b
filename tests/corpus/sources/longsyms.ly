% Ties, slurs and hairpins on one staff: ties inside bars, across barlines and across line breaks; slurs over and
% under the notes, inside and outside the staff, short and over several bars, over beamed groups; crescendo and
% diminuendo hairpins under the staff. Each line starts its own relative octave, so no note strays far from it.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
melody = { \clef treble \time 4/4
  \relative c'' { c2~ c4 d | e4( f g a) | b1~ | b2 a4 g | } \break
  \relative c'' { f4\< g a b | c1\! | c4\> b a g | f1\! | } \break
  \relative c''' { \slurDown g4( a) b( c) | \slurUp d,8( e f g a g f e) | \slurNeutral d2 e~ | } \break
  \relative c'' { e2 d4 c | \slurDown e,4( f g a | b c d e) | \slurUp f4( e d c | } \break
  \relative c'' { b4 a g f) | \slurNeutral e2~ e8 f g a | g4\< a b c | d2.\> c4\! | } \break
  \relative c'' { a2( g | f e) | c8( d) e( f) g( a) b( c) | \slurDown d,8( e f g) \slurUp a( g f e) | } \break
  \relative c'' { \slurNeutral d4\< e f g\! | a2~ a8 g f e | d4\> c b2\! | c1~ | } \break
  \relative c'' { c2 r4 e,4( | f g a b) | g1\< | c1\! \bar "|." }
}
\score { \new Staff \melody }
