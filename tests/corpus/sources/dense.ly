% Dense page: twelve one-staff scores, staff spaces from 12 to 40 pixels at 300 dpi (staff size = space x 0.96 pt).
\version "2.24.0"
\paper { #(set-paper-size "a4") top-margin = 8 bottom-margin = 6 indent = 0 tagline = ##f
  print-page-number = ##f
  score-system-spacing = #'((basic-distance . 1) (minimum-distance . 1) (padding . 0.6) (stretchability . 0))
  markup-system-spacing = #'((basic-distance . 1) (minimum-distance . 1) (padding . 0.5) (stretchability . 0))
  ragged-bottom = ##t ragged-last-bottom = ##t }
\header { tagline = ##f }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 11.52) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 12.48) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 13.44) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 15.36) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 17.28) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 19.2) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 21.12) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 23.04) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 25.92) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 28.8) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 32.64) ragged-right = ##f } }
\score { \relative c'' { \time 4/4 c8[ d e f] g4 e | d8 e f d c2 | b4 c d e | c1 }
  \layout { #(layout-set-staff-size 38.4) ragged-right = ##f } }
