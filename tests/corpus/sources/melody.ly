% Single-staff melody: title, composer, tempo text, lyrics and beamed eighths around six systems of one staff.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Melody" composer = "Test Engraving" tagline = ##f }
melody = \relative c'' {
  \clef treble \key g \major \time 4/4 \tempo "Andante" 4 = 88
  g4 b8 c d4 g, | e'8 d c b a2 | b8 c d e fis4 g | a,2 r4 d |
  g8 fis e d c b a g | fis4 a d c | b2 a4. g8 | g1 | \break
  d'8[ e fis g] a4 fis | g8 a b g e4 c | d2 b4 g | c8 b a g fis4 d |
  g4 b d g | fis e8 d cis4 a | d c b a | g2. r4 | \break
  e'4. d8 c4 b | a8 b c a fis4 d | g8 a b c d4 b | e d c b |
  a4 c8 b a g fis e | d4 fis a d | c b a fis | g1 | \break
  b8 c d b g4 d | e8 fis g e c4 a | d8 e fis d b4 g | c4 b a2 |
  g'4 fis8 e d c b a | g4 b d2 | c4 a fis d | g1 \bar "|."
}
words = \lyricmode {
  Sing a song of stars a -- bove the hill, and the wa -- ters run so still.
}
\score {
  <<
    \new Staff \with { instrumentName = "Flute" } \new Voice = "m" \melody
    \new Lyrics \lyricsto "m" \words
  >>
  \layout { }
}
