# Writes a Standard MIDI File of a short melody through python3-mido, an independent writer: format 1 at 384
# ticks a beat, a conductor track with the tempo and a track of five notes on channel 1; with --first-track the
# notes play in the first track, beside the tempo, as some programs write format 1 files; with --repeat N the
# melody is played N times in a row (a long file).
#   mido_melody.py PATH [--first-track] [--repeat N]
import sys

import mido

TICKS = 384
# key, length in beats; the notes follow one another from the start.
MELODY = [(60, 1), (62, 1), (64, 2), (65, 0.5), (67, 1.5)]


def write(path, first_track, repeat):
    song = mido.MidiFile(type=1, ticks_per_beat=TICKS)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    conductor.append(mido.MetaMessage("time_signature", numerator=4, denominator=4, time=0))
    melody = mido.MidiTrack()
    melody.append(mido.Message("program_change", channel=0, program=0, time=0))
    for key, length in MELODY * repeat:
        melody.append(mido.Message("note_on", channel=0, note=key, velocity=90, time=0))
        melody.append(mido.Message("note_off", channel=0, note=key, velocity=0, time=int(length * TICKS)))
    if first_track:
        song.tracks.append(mido.MidiTrack(conductor + melody))
    else:
        song.tracks.extend([conductor, melody])
    song.save(path)


if __name__ == "__main__":
    options = sys.argv[2:]
    repeat = int(options[options.index("--repeat") + 1]) if "--repeat" in options else 1
    write(sys.argv[1], "--first-track" in options, repeat)
