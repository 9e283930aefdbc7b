# Prints every message of a Standard MIDI File as "track tick bytes" (bytes in lower-case hex, absolute ticks),
# one per line, through python3-mido: an independent reader for the MIDI file tests.
import sys

import mido

for number, track in enumerate(mido.MidiFile(sys.argv[1]).tracks):
    tick = 0
    for message in track:
        tick += message.time
        if message.is_meta and message.type == "end_of_track":
            continue
        print(number, tick, " ".join("%02x" % b for b in message.bytes()))
