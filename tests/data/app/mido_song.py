# Writes or lists the Standard MIDI File of the application's MIDI round trip, through python3-mido: an
# independent writer and reader.
#   mido_song.py write PATH   two tracks at 384 ticks a beat: a melody on channel 1 with a program change, and
#                             chords with overlapping notes on channel 10
#   mido_song.py notes PATH   every note as "channel key velocity onset duration", onset and duration in
#                             1/960 beat, sorted
import sys

import mido

TICKS = 384


def write(path):
    song = mido.MidiFile(type=1, ticks_per_beat=TICKS)
    melody = mido.MidiTrack()
    melody.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    melody.append(mido.Message("program_change", channel=0, program=40, time=0))
    for key, length, velocity in [(60, 1, 80), (62, 1, 90), (64, 2, 100), (65, 0.5, 70), (67, 1.5, 64)]:
        melody.append(mido.Message("note_on", channel=0, note=key, velocity=velocity, time=0))
        melody.append(mido.Message("note_off", channel=0, note=key, velocity=0, time=int(length * TICKS)))
    chords = mido.MidiTrack()
    chords.append(mido.Message("note_on", channel=9, note=36, velocity=110, time=TICKS))
    chords.append(mido.Message("note_on", channel=9, note=42, velocity=60, time=0))
    chords.append(mido.Message("note_off", channel=9, note=42, velocity=0, time=TICKS // 2))
    chords.append(mido.Message("note_on", channel=9, note=38, velocity=100, time=TICKS // 4))
    chords.append(mido.Message("note_off", channel=9, note=36, velocity=0, time=TICKS // 4))
    chords.append(mido.Message("note_off", channel=9, note=38, velocity=0, time=TICKS))
    song.tracks.extend([melody, chords])
    song.save(path)


def notes(path):
    song = mido.MidiFile(path)
    found = []
    for track in song.tracks:
        tick = 0
        sounding = {}
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                sounding.setdefault((message.channel, message.note), []).append((tick, message.velocity))
            elif message.type in ("note_off", "note_on"):
                started = sounding.get((message.channel, message.note))
                if started:
                    onset, velocity = started.pop(0)
                    found.append((message.channel + 1, message.note, velocity, onset * 960 // song.ticks_per_beat,
                                  (tick - onset) * 960 // song.ticks_per_beat))
    for note in sorted(found):
        print(*note)


if __name__ == "__main__":
    {"write": write, "notes": notes}[sys.argv[1]](sys.argv[2])
