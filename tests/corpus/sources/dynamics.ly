% Dynamics under single staves: pp, p, mp, mf, f, ff and fp, with sf and sfz among them, one a bar.
\version "2.24.0"
\paper { #(set-paper-size "a4") ragged-last-bottom = ##t ragged-right = ##f }
\header { tagline = ##f }
\score { \new Staff { \autoBeamOff \clef treble \time 4/4
  c''4\pp c'' c'' c'' | b'4\p b' b' b' | a'4\mp a' a' a' | g'4\mf g' g' g' | b'4\f b' b' b' | d''4\ff d'' d'' d'' | \break
  b'4\fp b' b' b' | a'4\sf a' a' a' | g'4\sfz g' g' g' | b'4\pp b' b' b' | d''4\p d'' d'' d'' | c''4\mp c'' c'' c'' | \break
  a'4\mf a' a' a' | g'4\f g' g' g' | b'4\ff b' b' b' | d''4\fp d'' d'' d'' | c''4\sf c'' c'' c'' | b'4\sfz b' b' b' | \break
  g'4\pp g' g' g' | b'4\p b' b' b' | d''4\mp d'' d'' d'' | c''4\mf c'' c'' c'' | b'4\f b' b' b' | a'4\ff a' a' a' | \break
  b'4\fp b' b' b' | d''4\sf d'' d'' d'' | c''4\sfz c'' c'' c'' | b'4\pp b' b' b' | a'4\p a' a' a' | g'4\mp g' g' g' | \break
  d''4\mf d'' d'' d'' | c''4\f c'' c'' c'' | b'4\ff b' b' b' | a'4\fp a' a' a' | g'4\sf g' g' g' | b'4\sfz b' b' b' | \break
  c''4\pp c'' c'' c'' | b'4\p b' b' b' | a'4\mp a' a' a' | g'4\mf g' g' g' | b'4\f b' b' b' | d''4\ff d'' d'' d'' | \break
  b'4\fp b' b' b' | a'4\sf a' a' a' | g'4\sfz g' g' g' | b'4\pp b' b' b' | d''4\p d'' d'' d'' | c''4\mp c'' c'' c'' | \break
  a'4\mf a' a' a' | g'4\f g' g' g' | b'4\ff b' b' b' | d''4\fp d'' d'' d'' | c''4\sf c'' c'' c'' | b'4\sfz b' b' b' | \break
  g'4\pp g' g' g' | b'4\p b' b' b' | d''4\mp d'' d'' d'' | c''4\mf c'' c'' c'' | b'4\f b' b' b' | a'4\ff a' a' a' | \bar "|."
} \layout { } }
