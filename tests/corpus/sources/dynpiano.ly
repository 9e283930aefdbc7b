% Dynamics between piano staves (pp, p, mp, mf, f, ff and fp, with sf and sfz among them, one a bar) and the
% pedal's press mark and release star under the lower staff of every bar.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
upper = { \autoBeamOff \clef treble \time 4/4
  c''4\f c'' c'' c'' | b'4\ff b' b' b' | a'4\fp a' a' a' | g'4\sf g' g' g' | b'4\sfz b' b' b' | \break
  b'4\pp b' b' b' | a'4\p a' a' a' | g'4\mp g' g' g' | b'4\mf b' b' b' | d''4\f d'' d'' d'' | \break
  a'4\ff a' a' a' | g'4\fp g' g' g' | b'4\sf b' b' b' | d''4\sfz d'' d'' d'' | c''4\pp c'' c'' c'' | \break
  g'4\p g' g' g' | b'4\mp b' b' b' | d''4\mf d'' d'' d'' | c''4\f c'' c'' c'' | b'4\ff b' b' b' | \break
  b'4\fp b' b' b' | d''4\sf d'' d'' d'' | c''4\sfz c'' c'' c'' | b'4\pp b' b' b' | a'4\p a' a' a' | \break
  d''4\mp d'' d'' d'' | c''4\mf c'' c'' c'' | b'4\f b' b' b' | a'4\ff a' a' a' | g'4\fp g' g' g' | \break
  c''4\sf c'' c'' c'' | b'4\sfz b' b' b' | a'4\pp a' a' a' | g'4\p g' g' g' | b'4\mp b' b' b' | \bar "|."
}
lower = { \autoBeamOff \clef bass \time 4/4
  c4\sustainOn c c c\sustainOff | e4\sustainOn e e e\sustainOff | g4\sustainOn g g g\sustainOff | d4\sustainOn d d d\sustainOff | f4\sustainOn f f f\sustainOff | \break
  e4\sustainOn e e e\sustainOff | g4\sustainOn g g g\sustainOff | d4\sustainOn d d d\sustainOff | f4\sustainOn f f f\sustainOff | a4\sustainOn a a a\sustainOff | \break
  g4\sustainOn g g g\sustainOff | d4\sustainOn d d d\sustainOff | f4\sustainOn f f f\sustainOff | a4\sustainOn a a a\sustainOff | c4\sustainOn c c c\sustainOff | \break
  d4\sustainOn d d d\sustainOff | f4\sustainOn f f f\sustainOff | a4\sustainOn a a a\sustainOff | c4\sustainOn c c c\sustainOff | e4\sustainOn e e e\sustainOff | \break
  f4\sustainOn f f f\sustainOff | a4\sustainOn a a a\sustainOff | c4\sustainOn c c c\sustainOff | e4\sustainOn e e e\sustainOff | g4\sustainOn g g g\sustainOff | \break
  a4\sustainOn a a a\sustainOff | c4\sustainOn c c c\sustainOff | e4\sustainOn e e e\sustainOff | g4\sustainOn g g g\sustainOff | d4\sustainOn d d d\sustainOff | \break
  c4\sustainOn c c c\sustainOff | e4\sustainOn e e e\sustainOff | g4\sustainOn g g g\sustainOff | d4\sustainOn d d d\sustainOff | f4\sustainOn f f f\sustainOff | \bar "|."
}
\score {
  \new PianoStaff << \new Staff = "up" \upper \new Staff = "down" \lower >>
  \layout { }
}
