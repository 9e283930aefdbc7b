% Time signatures on choir systems of four staves.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
\layout { \context { \Staff
  \override TimeSignature.break-visibility = #end-of-line-invisible
  explicitKeySignatureVisibility = #end-of-line-invisible
  printKeyCancellation = ##f } }
\score { \new ChoirStaff << \new Staff { { \autoBeamOff
  \clef treble \key d \major \numericTimeSignature \time 6/4 c''4 c''4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 c''4 c''4 | \numericTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \break
  \clef treble \numericTimeSignature \time 12/8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | \defaultTimeSignature \time 4/4 c''4 c''4 c''4 c''4 | c''4 c''4 c''4 c''4 | \break
  \clef treble \key bes \major \numericTimeSignature \time 3/8 c''8 c''8 c''8 | c''8 c''8 c''8 | \numericTimeSignature \time 2/2 c''2 c''2 | c''2 c''2 | \break
  \clef treble c''2 c''2 | c''2 c''2 | \numericTimeSignature \time 9/8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 c''8 | \break
  \bar "|." } }
 \new Staff { { \autoBeamOff
  \clef treble \key d \major \numericTimeSignature \time 6/4 a'4 a'4 a'4 a'4 a'4 a'4 | a'4 a'4 a'4 a'4 a'4 a'4 | \numericTimeSignature \time 4/4 a'4 a'4 a'4 a'4 | a'4 a'4 a'4 a'4 | \break
  \clef treble \numericTimeSignature \time 12/8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 | a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 | \defaultTimeSignature \time 4/4 a'4 a'4 a'4 a'4 | a'4 a'4 a'4 a'4 | \break
  \clef treble \key bes \major \numericTimeSignature \time 3/8 a'8 a'8 a'8 | a'8 a'8 a'8 | \numericTimeSignature \time 2/2 a'2 a'2 | a'2 a'2 | \break
  \clef treble a'2 a'2 | a'2 a'2 | \numericTimeSignature \time 9/8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 | a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 a'8 | \break
  \bar "|." } }
 \new Staff { { \autoBeamOff
  \clef "treble_8" \key d \major \numericTimeSignature \time 6/4 e'4 e'4 e'4 e'4 e'4 e'4 | e'4 e'4 e'4 e'4 e'4 e'4 | \numericTimeSignature \time 4/4 e'4 e'4 e'4 e'4 | e'4 e'4 e'4 e'4 | \break
  \clef "treble_8" \numericTimeSignature \time 12/8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 | e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 | \defaultTimeSignature \time 4/4 e'4 e'4 e'4 e'4 | e'4 e'4 e'4 e'4 | \break
  \clef "treble_8" \key bes \major \numericTimeSignature \time 3/8 e'8 e'8 e'8 | e'8 e'8 e'8 | \numericTimeSignature \time 2/2 e'2 e'2 | e'2 e'2 | \break
  \clef "treble_8" e'2 e'2 | e'2 e'2 | \numericTimeSignature \time 9/8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 | e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 e'8 | \break
  \bar "|." } }
 \new Staff { { \autoBeamOff
  \clef bass \key d \major \numericTimeSignature \time 6/4 c4 c4 c4 c4 c4 c4 | c4 c4 c4 c4 c4 c4 | \numericTimeSignature \time 4/4 c4 c4 c4 c4 | c4 c4 c4 c4 | \break
  \clef bass \numericTimeSignature \time 12/8 c8 c8 c8 c8 c8 c8 c8 c8 c8 c8 c8 c8 | c8 c8 c8 c8 c8 c8 c8 c8 c8 c8 c8 c8 | \defaultTimeSignature \time 4/4 c4 c4 c4 c4 | c4 c4 c4 c4 | \break
  \clef bass \key bes \major \numericTimeSignature \time 3/8 c8 c8 c8 | c8 c8 c8 | \numericTimeSignature \time 2/2 c2 c2 | c2 c2 | \break
  \clef bass c2 c2 | c2 c2 | \numericTimeSignature \time 9/8 c8 c8 c8 c8 c8 c8 c8 c8 c8 | c8 c8 c8 c8 c8 c8 c8 c8 c8 | \break
  \bar "|." } } >> }
