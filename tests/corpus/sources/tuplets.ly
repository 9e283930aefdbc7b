% Tuplets on one staff: triplet numbers over beamed eighths on the beam side and on the stem side, bracketed
% triplets of quarters above and below the notes, brackets broken around their number, brackets with one hook,
% numbers on curved brackets, quintuplets, sextuplets and tens of sixteenths, and level brackets with one hook over
% notes of one pitch. Each line starts its own relative octave, so no note strays far from it.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
melody = { \clef treble \time 4/4
  \relative c'' { \tuplet 3/2 { c8 d e } \tuplet 3/2 { f e d } c2 | \tuplet 3/2 { g8 a b } c4 \tuplet 3/2 { d8 c b } a4 | } \break
  \relative c' { \tuplet 3/2 { e8 f g } \tuplet 3/2 { a g f } e2 | \tupletDown \tuplet 3/2 { f8 g a } b4 \tuplet 3/2 { c8 b a } g4 \tupletNeutral | } \break
  \relative c'' { \tuplet 3/2 { c4 d e } f2 | \tupletDown \tuplet 3/2 { g,4 a b } \tupletNeutral c2 | } \break
  \relative c'' { \tupletUp \tuplet 3/2 { e4 d c } \tuplet 3/2 { b4 a g } \tupletNeutral | \tuplet 3/2 { a2 b c } | } \break
  \relative c'' { \tuplet 5/4 { c16 d e f g } f4 \tuplet 6/4 { e16 d c b a b } c4 | \tuplet 5/4 { g16 a b c d } e4 d2 | } \break
  \relative c'' { \tuplet 10/8 { c32 d e f g a g f e d } c4 d2 | \tuplet 6/4 { a16 b c d e f } e4 d2 | } \break
  \relative c'' { \override TupletBracket.tuplet-slur = ##t \tuplet 3/2 { c4 d e } \tuplet 3/2 { f e d } | \tuplet 3/2 { c8 d e } \tuplet 3/2 { d c b } c2 \revert TupletBracket.tuplet-slur | } \break
  \relative c'' { \override TupletBracket.edge-height = #'(0.7 . 0) \tuplet 3/2 { e4 d c } \revert TupletBracket.edge-height \override TupletBracket.edge-height = #'(0 . 0.7) \tuplet 3/2 { d4 e f } \revert TupletBracket.edge-height | g1 | } \break
  \relative c'' { \override TupletBracket.edge-height = #'(0.7 . 0) \tuplet 3/2 { a4 a a } \revert TupletBracket.edge-height \override TupletBracket.edge-height = #'(0 . 0.7) \tuplet 3/2 { a4 a a } \revert TupletBracket.edge-height | a1 \bar "|." }
}
\score { \new Staff \melody }
