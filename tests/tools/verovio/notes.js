// Test tool: loads a MusicXML file into verovio and prints what verovio heard, staff by staff, from its time
// map, repeats not expanded: one line "staff <n> note <MIDI pitch> <onset> <duration>" per sounding note (onset
// and duration in quarter notes, four decimals), "staff <n> unpitched <place> <onset> <duration>" per note of a
// percussion staff (its place on the staff, 0 the bottom line, one per line or space), "staff <n> grace
// <MIDI pitch>" per grace note in score order, and "log <text>" for every line of verovio's log that reports an
// error or a warning.
// Usage: node notes.js <file.xml>... (each file's lines follow a line "file <path>")
'use strict';

const fs = require('fs');
const verovio = require('verovio');

function main(path) {
    const toolkit = new verovio.toolkit();
    toolkit.setOptions({ xmlIdChecksum: false, expandNever: true });
    const loaded = toolkit.loadData(fs.readFileSync(path).toString());
    for (const line of toolkit.getLog().split('\n')) {
        if (/error|warning/i.test(line))
            console.log('log ' + line.trim());
    }
    if (!loaded) {
        console.log('log cannot load ' + path);
        return;
    }
    // Which staff each note stands on, and which notes are graces, from the MEI verovio made of the file.
    const mei = toolkit.getMEI();
    const staffOf = new Map();
    const placeOf = new Map();
    const graces = [];
    let staff = 0;
    let graceDepth = 0;
    const tags = /<(\/?)(staff|note|graceGrp)\b([^>]*)>/g;
    for (let m = tags.exec(mei); m; m = tags.exec(mei)) {
        const [, closing, name, attributes] = m;
        if (name === 'staff' && !closing) {
            staff = Number((/\bn="(\d+)"/.exec(attributes) || [0, 0])[1]);
        } else if (name === 'graceGrp') {
            graceDepth += closing ? -1 : attributes.trim().endsWith('/') ? 0 : 1;
        } else if (name === 'note' && !closing) {
            const id = (/xml:id="([^"]+)"/.exec(attributes) || [])[1];
            if (!id)
                continue;
            staffOf.set(id, staff);
            const place = /\bloc="(-?\d+)"/.exec(attributes);
            if (place && !/\bpname="/.test(attributes))
                placeOf.set(id, Number(place[1]));
            if (graceDepth > 0 || /\bgrace="/.test(attributes))
                graces.push(id);
        }
    }
    const onsets = new Map();
    const offsets = new Map();
    for (const entry of toolkit.renderToTimemap({ includeMeasures: false, includeRests: false })) {
        for (const id of entry.on || [])
            if (!onsets.has(id))
                onsets.set(id, entry.qstamp);
        for (const id of entry.off || [])
            offsets.set(id, entry.qstamp);
    }
    const graceSet = new Set(graces);
    const lines = [];
    for (const [id, onset] of onsets) {
        if (graceSet.has(id))
            continue;
        const unpitched = placeOf.has(id);
        const pitch = unpitched ? placeOf.get(id) : toolkit.getMIDIValuesForElement(id).pitch;
        const duration = (offsets.has(id) ? offsets.get(id) : onset) - onset;
        lines.push({ staff: staffOf.get(id) || 0, kind: unpitched ? 'unpitched' : 'note', pitch, onset, duration });
    }
    lines.sort((a, b) => a.staff - b.staff || a.onset - b.onset || a.pitch - b.pitch || a.duration - b.duration);
    for (const l of lines)
        console.log(`staff ${l.staff} ${l.kind} ${l.pitch} ${l.onset.toFixed(4)} ${l.duration.toFixed(4)}`);
    for (const id of graces)
        console.log(`staff ${staffOf.get(id)} grace ${toolkit.getMIDIValuesForElement(id).pitch}`);
}

verovio.module.onRuntimeInitialized = () => {
    for (const path of process.argv.slice(2)) {
        console.log('file ' + path);
        main(path);
    }
};
