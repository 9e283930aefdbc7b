% Single-staff grace notes before their main notes: single grace notes with their stems up, slashed ones
% (acciaccaturas), unslashed ones (appoggiaturas), beamed pairs and groups of four, grace notes before chords,
% on lines and spaces, above and below the staff with ledger lines; between them bars of plain notes, so that a
% page holds as many stems without a grace note as with one.
\version "2.24.0"
\paper {
  #(set-paper-size "a4") ragged-last-bottom = ##t
  system-system-spacing = #'((basic-distance . 22) (minimum-distance . 22) (padding . 2))
}
\header { title = "Corpus Graces" tagline = ##f }
graces = {
  \clef treble \key c \major \time 4/4
  \grace d''8 c''4 \grace f'8 e'4 \grace b'8 a'4 \grace g''8 f''4 | c''4 d'' e'' f'' |
  \acciaccatura e''8 d''4 \acciaccatura a'8 g'4 \acciaccatura c''8 b'4 \acciaccatura f''8 e''4 | \break
  g'8 a' b' c'' d''4 c'' |
  \appoggiatura d''8 c''2 \appoggiatura g'8 f'2 | \grace { c''16[ d''] } e''4 \grace { f'16[ g'] } a'4
  \grace { a'16[ b' c'' d''] } e''2 | \break
  e'4 f' g' a' | \grace b'8 <c'' e''>4 \grace d''8 <e'' g''>4 \acciaccatura f'8 <g' b'>2 |
  \grace c'''8 b''4 \grace a''8 g''4 \grace e'8 d'4 \grace c'8 d'4 | \break
  b'2 a'4 g' | \grace { e''16[ f''] } <d'' g''>2 \acciaccatura a''8 g''2 |
  f'4 e' d'' c'' | \grace a'8 g'4 \grace c''8 b'4 \grace e''8 d''2 \bar "|."
}
\score {
  \new Staff \graces
  \layout { }
}
