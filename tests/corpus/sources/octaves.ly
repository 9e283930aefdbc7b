% Octave lines over and under single staves, short and across line breaks, with and without end hooks; multi-measure
% rests of 2, 4, 7, 12, 24 and 100 bars; segno and coda signs above barlines.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
\score { \new Staff { \autoBeamOff \clef treble \time 4/4 \compressMMRests {
  c''4 \ottava #1 e''' f''' g''' | \ottava #0 b'4 c'' d'' e'' | R1*2 | \segnoMark 1 g'4 a' b' c'' | \break
  \ottava #-1 c'4 b a g | \ottava #0 c'4 d' e' f' | R1*4 | \codaMark 1 e''4 d'' c'' b' | \break
  \once \override Staff.OttavaBracket.edge-height = #'(0 . 0) \ottava #1 a''4 b'' c''' d''' | \ottava #0 g'4 a' b' c'' | R1*7 | \break
  e'4 f' g' \ottava #1 a'' | b''4 c''' d''' e''' | \break
  f'''4 e''' d''' c''' | \ottava #0 c''4 b' a' g' | R1*12 | \segnoMark 1 d''4 e'' f'' g'' | \break
  \ottava #-1 g4 f e d | \break
  c4 d e f | \ottava #0 g'4 a' b' c'' | R1*24 | \codaMark 1 f'4 g' a' b' | \break
  \once \override Staff.OttavaBracket.edge-height = #'(0 . 0) \ottava #-1 e4 d c b, | \ottava #0 c''4 d'' e'' f'' | R1*100 | \break
  c''4 d'' e'' f'' | \segnoMark 1 g''4 f'' e'' d'' | \codaMark 1 c''4 b' a' g' | c''1 \bar "|."
} } \layout { \context { \Score \override MultiMeasureRest.expand-limit = #1 } } }
