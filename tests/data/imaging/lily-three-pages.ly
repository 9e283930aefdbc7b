\version "2.24.1"
\paper { #(set-paper-size "a6") indent = 0 }
\header { tagline = ##f }
\relative c' { \repeat unfold 3 { c4 d e f \pageBreak } }
