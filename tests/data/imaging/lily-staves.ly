\version "2.24.1"
\paper { #(set-paper-size "letter") indent = 0 }
\header { tagline = ##f }
\relative c' { \repeat unfold 12 { c4 d e f g a b c c, e g c e, g c e } }
