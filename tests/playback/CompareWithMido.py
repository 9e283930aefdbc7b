"""Plays a Standard MIDI File through play-to-wave and compares the note-on times it printed with the times
python3-mido computes from the file's own tempo map. Usage: CompareWithMido.py <play-to-wave> <file.mid> <work>"""
import os
import subprocess
import sys

import mido


def mido_note_ons(path):
    onsets = []
    now = 0.0
    for message in mido.MidiFile(path):
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            onsets.append((round(now * 1000.0, 3), message.channel, message.note))
    return onsets


def played_note_ons(tool, path, work):
    wave = os.path.join(work, "played.wav")
    output = subprocess.run([tool, path, wave], check=True, capture_output=True, text=True).stdout
    onsets = []
    for line in output.splitlines():
        time, word = line.split()
        word = int(word, 16)
        if word & 0xF0 == 0x90 and (word >> 16) & 0x7F > 0:
            onsets.append((float(time), word & 0x0F, (word >> 8) & 0x7F))
    return onsets


def main():
    tool, path, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    expected = sorted(mido_note_ons(path))
    played = sorted(played_note_ons(tool, path, work))
    print(f"{len(expected)} note-ons in the file, {len(played)} played")
    if len(expected) != len(played):
        print("the counts differ")
        return 1
    worst = 0.0
    for (want, channel, key), (got, got_channel, got_key) in zip(expected, played):
        if (channel, key) != (got_channel, got_key):
            print(f"at {want} ms the file has {channel}/{key}, the player {got_channel}/{got_key} at {got}")
            return 1
        worst = max(worst, abs(want - got))
    print(f"largest difference {worst:.3f} ms")
    return 0 if worst <= 1.0 else 1


sys.exit(main())
