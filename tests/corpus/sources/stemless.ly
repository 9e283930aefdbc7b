% Single-staff notes without a stem: whole notes in every space and on every line, with up to five ledger lines
% below the staff and above it, whole-note chords, seconds (their heads side by side) and breves.
\version "2.24.0"
\paper {
  #(set-paper-size "a4") ragged-last-bottom = ##t
  system-system-spacing = #'((basic-distance . 22) (minimum-distance . 22) (padding . 2))
}
\header { title = "Corpus Stemless" tagline = ##f }
stemless = {
  \clef treble \key c \major \time 4/4
  e'1 | f'1 | g'1 | a'1 | b'1 | c''1 | d''1 | e''1 | f''1 | \break
  c'1 | a1 | f1 | d1 | b,1 | a,1 | b1 | g1 | \break
  g''1 | a''1 | c'''1 | e'''1 | g'''1 | a'''1 | b'''1 | b''1 | \break
  <c' e' g'>1 | <d' f' a'>1 | <e' g' c''>1 | <f' a' c''>1 | <g' b' d''>1 | <c'' e'' g''>1 | <a c' e'>1 | \break
  <c' d'>1 | <e' f'>1 | <g' a'>1 | <b' c''>1 | <d'' e''>1 | <f'' g''>1 | <c' d' f'>1 | \break
  <a c'>1 | <f a>1 | <a'' c'''>1 | <c''' e'''>1 | <e' e''>1 | <d' f' a' c''>1 | \break
  \time 4/2 c''\breve | e'\breve | <g' b' d''>\breve | a\breve | c'''\breve | \bar "|."
}
\score {
  \new Staff \stemless
  \layout { }
}
