% Single-staff rhythms: notes with one to four flags, stems up and down; beam groups of eighths, sixteenths and
% thirty-seconds (one, two and three beam levels) and mixed groups; dotted and double-dotted notes; ledger lines
% up to five above and below the staff; two- and three-note chords, alone and beamed.
\version "2.24.0"
\paper {
  #(set-paper-size "a4") ragged-last-bottom = ##t
  % Far enough apart that a head five ledger lines out stays nearer its own staff than the next one.
  system-system-spacing = #'((basic-distance . 26) (minimum-distance . 26) (padding . 2))
}
\header { title = "Corpus Rhythms" tagline = ##f }
rhythms = {
  \clef treble \key c \major \time 4/4
  \autoBeamOff
  e'8 f'16 g'32 a'64 b'64 a'4 g' f' | c'''8 b''16 a''32 g''64 f''64 e''4 d'' c'' |
  \autoBeamOn
  e'8[ g' b' d''] c''8[ a' f' d'] | e'16[ f' g' a'] b'16[ c'' d'' e''] f''16[ e'' d'' c''] b'16[ a' g' f'] | \break
  e'32[ f' g' a' b' c'' d'' e''] f''32[ e'' d'' c'' b' a' g' f'] e'4 g' |
  e'8[ f'16 g'] a'16[ b' c''32 d'' e''16] c''8.[ b'16] a'4 |
  e'4. f'8 g'4.. a'16 | c''2. b'4 | d''2.. c''8 | f'2 g'4. a'8 | \break
  a''4 c''' e''' g''' | b'''2 g'''2 | c'4 a f d | b,2 d2 | \break
  <c' e' g'>4 <e' g'>4 <f' a' c''>4 <d'' f''>4 | <b' d'' f''>2 <c' e'>2 |
  <e' g'>8[ <f' a'>] <g' b'>8[ <a' c''>] <c'' e''>2 | <d'' f''>4. <c'' e''>8 <e' g' b'>2 \bar "|."
}
\score {
  \new Staff \with { instrumentName = "Violin" } \rhythms
  \layout { }
}
