\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
% Time signatures at stave starts after clefs with and without keys, and changes inside the systems: one staff.
\header { tagline = ##f }
\layout { \context { \Staff
  \override TimeSignature.break-visibility = #end-of-line-invisible
  explicitKeySignatureVisibility = #end-of-line-invisible
  printKeyCancellation = ##f } }
\score { \new Staff { { \autoBeamOff
  \clef treble \numericTimeSignature \time 2/4 c''4 c''4 | c''4 c''4 | \numericTimeSignature \time 3/4 c''4 c''4 c''4 | c''4 c''4 c''4 | \break
  \clef treble \key g \major \numericTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \numericTimeSignature \time 5/4 c''4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 c''4 | \break
  \clef bass \key c \major \numericTimeSignature \time 6/8 c8 c8 c8 c8 c8 c8 | c8 c8 c8 c8 c8 c8 | \numericTimeSignature \time 9/8 c8 c8 c8 c8 c8 c8 c8 c8 c8 | c8 c8 c8 c8 c8 c8 c8 c8 c8 | \break
  \clef treble \key f \major \numericTimeSignature \time 12/8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | \numericTimeSignature \time 3/2 c''2 c''2 c''2 | c''2 c''2 c''2 | \break
  \clef treble c''2 c''2 c''2 | c''2 c''2 c''2 | \numericTimeSignature \time 2/2 c''2 c''2 | c''2 c''2 | \break
  \clef bass \key d \major \numericTimeSignature \time 3/8 c8 c8 c8 | c8 c8 c8 | \numericTimeSignature \time 6/4 c4 c4 c4 c4 c4 c4 | c4 c4 c4 c4 c4 c4 | \break
  \clef treble \key c \major \numericTimeSignature \time 3/16 c''16 c''16 c''16 | c''16 c''16 c''16 | \defaultTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \break
  \clef treble \key bes \major \defaultTimeSignature \time 2/2 c''2 c''2 | c''2 c''2 | \numericTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \break
  \clef bass c4 c4 c4 c4 | c4 c4 c4 c4 | \numericTimeSignature \time 2/4 c4 c4 | c4 c4 | \break
  \clef treble \key a \major \defaultTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \numericTimeSignature \time 12/8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | \break
  \bar "|." } } }
