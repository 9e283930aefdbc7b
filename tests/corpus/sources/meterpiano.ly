% Time signatures on piano systems: at the starts and inside, with and without keys.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
\layout { \context { \Staff
  \override TimeSignature.break-visibility = #end-of-line-invisible
  explicitKeySignatureVisibility = #end-of-line-invisible
  printKeyCancellation = ##f } }
\score { \new PianoStaff << \new Staff { { \autoBeamOff
  \clef treble \numericTimeSignature \time 3/4 c''4 c''4 c''4 | c''4 c''4 c''4 | \numericTimeSignature \time 6/8 c''8 c''8 c''8 c''8 c''8 c''8 | c''8 c''8 c''8 c''8 c''8 c''8 | \break
  \clef treble \key e \major \defaultTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \numericTimeSignature \time 3/16 c''16 c''16 c''16 | c''16 c''16 c''16 | \break
  \clef treble c''16 c''16 c''16 | c''16 c''16 c''16 | \numericTimeSignature \time 5/4 c''4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 c''4 | \break
  \clef treble \key es \major \numericTimeSignature \time 9/8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | \defaultTimeSignature \time 2/2 c''2 c''2 | c''2 c''2 | \break
  \clef treble \numericTimeSignature \time 2/4 c''4 c''4 | c''4 c''4 | \numericTimeSignature \time 3/2 c''2 c''2 c''2 | c''2 c''2 c''2 | \break
  \bar "|." } }
 \new Staff { { \autoBeamOff
  \clef bass \numericTimeSignature \time 3/4 c4 c4 c4 | c4 c4 c4 | \numericTimeSignature \time 6/8 c8 c8 c8 c8 c8 c8 | c8 c8 c8 c8 c8 c8 | \break
  \clef bass \key e \major \defaultTimeSignature \time 4/4 c4 c4 c4 c4 | c4 c4 c4 c4 | \numericTimeSignature \time 3/16 c16 c16 c16 | c16 c16 c16 | \break
  \clef bass c16 c16 c16 | c16 c16 c16 | \numericTimeSignature \time 5/4 c4 c4 c4 c4 c4 | c4 c4 c4 c4 c4 | \break
  \clef bass \key es \major \numericTimeSignature \time 9/8 c8 c8 c8 c8 c8 c8 c8 c8 c8 | c8 c8 c8 c8 c8 c8 c8 c8 c8 | \defaultTimeSignature \time 2/2 c2 c2 | c2 c2 | \break
  \clef bass \numericTimeSignature \time 2/4 c4 c4 | c4 c4 | \numericTimeSignature \time 3/2 c2 c2 c2 | c2 c2 c2 | \break
  \bar "|." } } >> }
