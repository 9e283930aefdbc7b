\version "2.24.0"
#(set-global-staff-size 15)
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f
  system-system-spacing = #'((basic-distance . 8) (minimum-distance . 6) (padding . 1)) }
% Key signatures in the alto clef: the fifteen major keys, one per line at the line's start, each changed inside
% the line to the next key of the list (with the naturals that cancel the old one, some followed by a new time),
% and accidentals before single notes and before chords. Key signatures and cancelling naturals are printed in a
% colour that rasterises as black, so the truth can tell them from the accidentals of the notes.
\header { tagline = ##f }
\layout { \context { \Staff
  \override KeySignature.color = #(rgb-color 0 0 0.01)
  \override KeyCancellation.color = #(rgb-color 0.01 0 0)
  \override TimeSignature.break-visibility = #end-of-line-invisible
  explicitKeySignatureVisibility = #end-of-line-invisible } }
\score { \new Staff { \transpose c c, { \autoBeamOff \clef alto \numericTimeSignature \time 4/4
  \key ces \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key ges \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key ges \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key des \major \time 3/4 e'4 <f' a' c''>4 bes'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 \break
  \key des \major \time 4/4 fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key as \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key as \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key d \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key d \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key c \major \time 3/4 e'4 <f' a' c''>4 bes'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 \break
  \key c \major \time 4/4 fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key a \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key a \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key g \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key g \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key f \major \time 3/4 e'4 <f' a' c''>4 bes'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 \break
  \key f \major \time 4/4 fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key es \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key es \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key bes \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key bes \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key e \major \time 3/4 e'4 <f' a' c''>4 bes'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 \break
  \key e \major \time 4/4 fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key b \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key b \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key fis \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \key fis \major fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key cis \major \time 3/4 e'4 <f' a' c''>4 bes'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 \break
  \key cis \major \time 4/4 fis'4 bes'4 cisis''4 ases'4 | <cis'' e'' gis''>4 <d' fis' as'>4 <c'' es'' ges''>2 | \key ces \major e'4 <f' a' c''>4 bes'4 b'4 | <b' dis'' fis''>4 <a' c'' e''>4 g'4 c''4 \break
  \bar "|." } } }
