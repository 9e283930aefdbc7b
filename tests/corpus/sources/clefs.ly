% Single-staff clefs: lines that start in treble, alto, mezzo-soprano, bass, tenor and percussion clef, and clef
% changes inside bars and just after barlines (drawn at the smaller size of a change clef). A change at a bar's
% start stands after the barline: the break alignment puts the clef behind the bar line inside a line. The
% percussion clef starts a line, with no cautionary clef at the end of the line before it.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Clefs" tagline = ##f }
clefs = {
  \set Staff.explicitClefVisibility = #end-of-line-invisible
  \clef treble \key c \major \time 4/4
  g'4 a' b' c'' | d''2 \clef bass d4 e | f4 g a b | \clef alto c'2 d' | e'4 f' g' a' | \break
  c'4 d' e' f' | g'2 \clef tenor a4 b | c'4 d' e' c' | \clef mezzosoprano a2 b | c'4 d' e' f' | \break
  g4 a b c' | d'2 \clef treble e''4 f'' | g''4 f'' e'' d'' | \clef bass c2 d | e4 f g a | \break
  b,4 c d e | f2 \clef alto g'4 f' | e'4 d' c' b | \clef tenor d'2 e' | f'4 e' d' c' | \break
  a4 b c' d' | e'2 \clef mezzosoprano c'4 d' | e'4 f' g' a | c'2 d' | e'4 f' g' a' | \break
  \clef percussion b4 b b b | b2 \clef treble b'4 c'' | d''4 e'' f'' g'' | \clef bass g2 f | e4 d c b, | \break
  e4 d c b, | a,2 \clef alto e'4 f' | g'4 a' b' g' | \clef treble g'2 a' | b'1 \bar "|."
}
\score {
  \new Staff \clefs
  \layout {
    \context {
      \Score
      \override BreakAlignment.break-align-orders = #(vector
        '(left-edge cue-end-clef ambitus breathing-sign clef cue-clef staff-bar key-cancellation key-signature
          time-signature custos)
        '(left-edge cue-end-clef ambitus breathing-sign staff-bar clef cue-clef key-cancellation key-signature
          time-signature custos)
        '(left-edge ambitus breathing-sign clef key-cancellation key-signature time-signature staff-bar cue-clef
          custos))
    }
  }
}
