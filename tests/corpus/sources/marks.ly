% Single-staff articulations: fermata, accent, marcato, tenuto, staccato, up and down bow, mordent and prall on
% quarter notes with stems up (below the middle line) and stems down (above it), each mark on its own note, and
% a few plain notes between them.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t }
\header { title = "Corpus Marks" tagline = ##f }
marks = {
  \clef treble \key c \major \time 4/4
  e'4\fermata f'\accent g'\marcato a'\tenuto | e'4-. f'\upbow g'\downbow a'\mordent | e'4\prall f' g' a' |
  c''4\fermata d''\accent e''\marcato f''\tenuto | c''4-. d''\upbow e''\downbow f''\mordent | c''4\prall d'' e'' f'' | \break
  d'4\fermata c'\accent d'\marcato f'\tenuto | g''4\fermata a''\accent g''\marcato b'\tenuto |
  d'4-. c'\upbow d'\downbow f'\mordent | g''4-. a''\upbow g''\downbow b'\mordent | \break
  g'4\prall e' f' g' | d''4\prall b' c'' d'' | f'4-. e'\accent g'\tenuto a'\marcato |
  e''4-. d''\accent c''\tenuto f''\marcato | a'4\upbow g'\downbow f'\fermata e'\mordent |
  c''4\upbow d''\downbow e''\fermata f''\prall \bar "|."
}
\score {
  \new Staff \with { instrumentName = "Violin" } \marks
  \layout { }
}
