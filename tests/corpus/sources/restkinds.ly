% Rests of every kind from whole to thirty-second, inside and outside the stave, on ledger lines, dotted, in two
% voices, and whole-bar rests, among plain notes; single treble staves.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Rest Kinds" tagline = ##f }
{
  \clef treble \time 4/4
  r1 | c''4 r4 e''4 r4 | r2 g'2 | c''8 r8 e''8 r8 r4 g'4 | r16 c''16 d''16 e''16 r8 g'8 r4 f'4 |
  r32 c''32 d''32 e''32 r16 f''16 r8 g'8 r4 a'4 | R1 | c''2 r2 | r4. e''8 r4. g'8 | r2. c''4 | \break
  r8. d''16 r8. e''16 r4 f'4 | c''4 r8 r16 r32 r32 e''2 | R1 | d''4 r4 r2 | c''8 d'' r4 r2 |
  e'''4\rest c''4 c'4\rest a'4 | d'''2\rest c'2\rest | c'''1\rest | c'1\rest | a'''8\rest c''8 b8\rest e''8 r4 g'4 | \break
  << { c''4 r4 e''2 } \\ { r2 c'2 } >> | << { r4 g''4 r2 } \\ { c'2 r2 } >> | << { e''4 r8 g''8 c''2 } \\ { c'4 r4 r2 } >> |
  r16 c''16 r8 r16 e''16 r8 r2 | c''4 r4 r4 c''4 | R1 | r4 e''4 r4 g'4 | c''1 | r2 e''2 | R1 | \break
  r32 r32 r16 r8 r4 r2 | c''4 r16 r16 r8 r32 d''32 e''16 r8 r4 | r8 r32 r32 r16 c''2 r4 | r4 r8. c''16 r2 |
  e'''8\rest c''8 e'''16\rest c''16 e'''16\rest c''16 a'4 f'4\rest | r2. r4 | g'8 r8 r4 r16 a'16 r8 r4 | R1 \bar "|."
}
