#!/usr/bin/env python3
# Writes src/layout/GlyphMapEntries.inc, the rows of the glyph map (kEntries in src/layout/GlyphMap.cpp), from the
# bundled music font's metadata file: for each program symbol, the SMuFL glyph(s) that draw it, the placement rule
# and the boxes and advances of the glyphs.
# Usage: tools/make-glyph-map.py            writes the file; then run the glyph map, glyph atlas and font cache tests
#        tools/make-glyph-map.py --check    fails when the file differs from what the script writes (a CTest test)
import json
import os
import sys

d = json.load(open(os.path.join(os.path.dirname(__file__), '..', 'data', 'fonts', 'bravura', 'bravura_metadata.json')))
bb=d['glyphBBoxes']; adv=d['glyphAdvanceWidths']
# SMuFL code points of the glyphs used (GlyphMapTest checks each against the font's outline of that name).
cp={}
def seq(names, start):
    for i,n in enumerate(names): cp[n]=start+i
seq(['timeSig%d'%i for i in range(10)]+['timeSigCommon','timeSigCutCommon'],0xE080)
cp.update(noteheadDoubleWhole=0xE0A0,noteheadWhole=0xE0A2,noteheadHalf=0xE0A3,noteheadBlack=0xE0A4,noteheadXBlack=0xE0A9,
 noteheadDiamondBlack=0xE0DB,noteheadTriangleUpBlack=0xE0BE,noteheadSquareBlack=0xE0B9,noteheadSlashHorizontalEnds=0xE101,
 noteheadParenthesis=0xE0CE)
seq(['flag8thUp','flag8thDown','flag16thUp','flag16thDown','flag32ndUp','flag32ndDown','flag64thUp','flag64thDown','flag128thUp','flag128thDown'],0xE240)
cp.update(gClef=0xE050,cClef=0xE05C,fClef=0xE062,unpitchedPercussionClef1=0xE069,gClefChange=0xE07A,cClefChange=0xE07B,fClefChange=0xE07C)
seq(['accidentalFlat','accidentalNatural','accidentalSharp','accidentalDoubleSharp','accidentalDoubleFlat'],0xE260)
cp.update(accidentalParensLeft=0xE26A,accidentalParensRight=0xE26B)
seq(['restDoubleWhole','restWhole','restHalf','restQuarter','rest8th','rest16th','rest32nd','rest64th','rest128th'],0xE4E2)
cp.update(restHBar=0xE4EE,augmentationDot=0xE1E7,articAccentAbove=0xE4A0,articTenutoAbove=0xE4A4,articMarcatoAbove=0xE4AC,articMarcatoBelow=0xE4AD,
 fermataAbove=0xE4C0,fermataBelow=0xE4C1,breathMarkComma=0xE4CE,segno=0xE047,coda=0xE048,ornamentTrill=0xE566,ornamentTurn=0xE567,
 ornamentShortTrill=0xE56C,ornamentMordent=0xE56D,wiggleTrill=0xEAA4,bracketTop=0xE003,bracketBottom=0xE004,repeat1Bar=0xE500,
 keyboardPedalPed=0xE650,keyboardPedalUp=0xE655,stringsDownBow=0xE610,stringsUpBow=0xE612,arpeggiato=0xE63C,
 metNoteHalfUp=0xECA3,metNoteQuarterUp=0xECA5)
seq(['tremolo1','tremolo2','tremolo3','tremolo4'],0xE220)
seq(['fingering%d'%i for i in range(6)],0xED10)
seq(['fingering%d'%i for i in range(6,10)],0xED24)
seq(['tuplet%d'%i for i in range(10)],0xE880)

rows=[]  # (symbol, label, parts[(name,dx,dy,scale)], origin, raiseSp, raisePx, raiseTop)
def add(sym,label,parts,origin='Baseline',rs=0.0,rp=0,rt=0.0):
    if isinstance(parts,str): parts=[(parts,0,0,1.0)]
    rows.append((sym,label,parts,origin,rs,rp,rt))
# parenthesised accidentals: left bracket, accidental, right bracket side by side
def parens(name,scale=1.0):
    l=adv['accidentalParensLeft']*scale; a=adv[name]*scale
    return [('accidentalParensLeft',0,0,scale),(name,l,0,scale),('accidentalParensRight',l+a,0,scale)]
# digits: the time-signature digits stand on the baseline (numerator above the middle line)
for i in range(10): add(i,'digit %d'%i,'timeSig%d'%i,'InkBottom')
# heads: the drawing puts the baseline (s + 1) / 2 + 1 below the step; the head is centred on its step
add(10,'breve head','noteheadDoubleWhole','Baseline',0.75,1.75)
add(11,'whole head','noteheadWhole','Baseline',0.5,1.5)
add(12,'half head','noteheadHalf','Baseline',0.5,1.5)
add(13,'filled head','noteheadBlack','Baseline',0.5,1.5)
for k,n in enumerate(['8th','16th','32nd','64th','128th']):
    # the flags hang from the stem tip whatever their number (SMuFL lengthens the stem instead)
    add(14+k,'%d up flag(s)'%(k+1),'flag%sUp'%n,'InkTop',3.0)
    add(19+k,'%d down flag(s)'%(k+1),'flag%sDown'%n,'InkBottom',3.0)
add(24,'G clef','gClef'); add(25,'F clef','fClef'); add(26,'C clef','cClef')
add(27,'small G clef','gClefChange'); add(28,'small F clef','fClefChange'); add(29,'small C clef','cClefChange')
accs=[('sharp','accidentalSharp'),('double sharp','accidentalDoubleSharp'),('flat','accidentalFlat'),('double flat','accidentalDoubleFlat'),('natural','accidentalNatural')]
for k,(l,n) in enumerate(accs):
    add(31+2*k,l,n); add(32+2*k,l+' in parentheses',parens(n))
add(41,'common time','timeSigCommon','Baseline',1.0); add(42,'cut time','timeSigCutCommon','Baseline',1.0)
# rests: the drawing code moves each rest's baseline by its own offset from the middle line; the raise undoes it
# so that SMuFL's origin (the middle line, the fourth line for the whole rest) lands on the staff
rests=['restDoubleWhole','restWhole','restHalf','restQuarter','rest8th','rest16th','rest32nd','rest64th','rest128th']
rr=[0,0,0,1.5,1.0,1.5,1.5,1.5,2.0]
for k,n in enumerate(rests): add(43+k,'rest value %d'%(k+1),n,'Baseline',rr[k])
add(52,'dot','augmentationDot','InkCentre',1/3)
for sym,l,n in [(53,'mark 1 (tenuto)','articTenutoAbove'),(54,'mark 3 upper','articMarcatoAbove'),(55,'mark 3 lower','articMarcatoBelow'),
                (56,'mark 2 (accent)','articAccentAbove'),(57,'mark 5 (mordent)','ornamentMordent'),(58,'mark 4 (inverted mordent)','ornamentShortTrill')]:
    add(sym,l,n,'InkCentre')
add(67,'segno','segno'); add(68,'fermata above','fermataAbove','InkBottom',-0.5); add(69,'fermata below','fermataBelow','InkCentre')
add(70,'trill','ornamentTrill','InkCentre',0.5)
tw=adv['ornamentTrill']
for sym,l,n in [(71,'trill with sharp','accidentalSharp'),(72,'trill with flat','accidentalFlat'),(73,'trill with natural','accidentalNatural')]:
    add(sym,l,[('ornamentTrill',0,0,1.0),(n,tw+0.1,1.0,0.5)],'InkCentre',0.5)
for k in range(4):
    # below a down stem the strokes end a space above the tip; above an up stem they start a space below it
    add(74+k,'tremolo %d'%(k+1),'tremolo%d'%(k+1),'InkBottom',3.5,0,-(2+(5-(k+1))/2))
add(88,'note mark','noteheadParenthesis','Baseline',0.25)
add(89,'grace flag up','flag8thUp','Baseline',0,0); add(90,'grace flag down','flag8thDown')
add(91,'multi-measure rest bar','restHBar','InkCentre',0.75,-1)
add(92,'group bar upper end','bracketTop'); add(93,'group bar lower end','bracketBottom')
add(94,'trill wave period','wiggleTrill')
for k,(l,n) in enumerate(accs): add(95+k,'small '+l,[(n,0,0,0.7)])
for k,(l,n) in enumerate(accs): add(100+k,'small '+l+' in parentheses',parens(n,0.7))
for i in range(10): add(105+i,'rehearsal %d'%i,'fingering%d'%i)
add(115,'pedal release','keyboardPedalUp'); add(116,'pedal down','keyboardPedalPed')
add(117,'coda','coda'); add(118,'measure repeat','repeat1Bar'); add(119,'percussion clef','unpitchedPercussionClef1')
add(120,'mark 8 (turn)','ornamentTurn','InkCentre'); add(121,'mark 6 (down bow)','stringsDownBow','InkCentre'); add(122,'mark 7 (up bow)','stringsUpBow','InkCentre')
add(123,'breath mark','breathMarkComma')
add(124,'grace flags 2 up',[('flag16thUp',0,0,1.0)]); add(125,'grace flags 2 down','flag16thDown')
add(126,'grace flags 3 up','flag32ndUp'); add(127,'grace flags 3 down','flag32ndDown')
add(128,'arpeggio period',[('arpeggiato',0,0,0.5)])
for i in range(10): add(129+i,'alternative rehearsal %d'%i,'tuplet%d'%i)
for k,n in enumerate(['noteheadXBlack','noteheadDiamondBlack','noteheadTriangleUpBlack','noteheadSquareBlack','noteheadSlashHorizontalEnds']):
    add(139+k,'head shape %d'%(k+1),n,'Baseline',0.5,1.5)
add(144,'small percussion clef',[('unpitchedPercussionClef1',0,0,0.75)])
add(145,'metronome quarter note (code 3E)','metNoteQuarterUp')
add(146,'metronome half note (code 40)','metNoteHalfUp')
# grace notes are cue size
GRACE={89,90,124,125,126,127}
out=[]
for sym,label,parts,origin,rs,rp,rt in rows:
    scale_all=0.6 if sym in GRACE else 1.0
    sw=[1e9,1e9]; ne=[-1e9,-1e9]; advance=0
    ps=[]
    for (n,dx,dy,sc) in parts:
        sc*=scale_all; dx*=scale_all; dy*=scale_all
        b=bb[n]
        sw=[min(sw[0],dx+b['bBoxSW'][0]*sc),min(sw[1],dy+b['bBoxSW'][1]*sc)]
        ne=[max(ne[0],dx+b['bBoxNE'][0]*sc),max(ne[1],dy+b['bBoxNE'][1]*sc)]
        advance=max(advance,dx+adv[n]*sc)
        ps.append('{0x%04X, %.4g, %.4g, %.4g}'%(cp[n],dx,dy,sc))
    while len(ps)<3: ps.append('{}')
    out.append('    {%d, "%s", "%s", {%s}, %d, GlyphOrigin::%s, %.4g, %.4g, %.4g, {%.4f, %.4f, %.4f, %.4f}, %.4f},'%(
        sym,label,parts[0][0] if len(parts)==1 else '+'.join(p[0] for p in parts),', '.join(ps),len(parts),origin,rs,rp,rt,sw[0],sw[1],ne[0],ne[1],advance))
text = ('// Written by tools/make-glyph-map.py from the music font\'s metadata file: change the script, not the rows.\n'
        '// clang-format off\n' + '\n'.join(out) + '\n// clang-format on\n')
target = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'layout', 'GlyphMapEntries.inc')
if sys.argv[1:] == ['--check']:
    with open(target, encoding='utf-8') as f:
        if f.read() != text:
            sys.exit('src/layout/GlyphMapEntries.inc differs from what tools/make-glyph-map.py writes; run the script')
    print('src/layout/GlyphMapEntries.inc is what tools/make-glyph-map.py writes')
elif sys.argv[1:]:
    sys.exit('usage: tools/make-glyph-map.py [--check]')
else:
    with open(target, 'w', encoding='utf-8') as f:
        f.write(text)
