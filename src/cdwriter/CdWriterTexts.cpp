// The CD writer's English and German texts, by id.

#include "cdwriter/CdWriterTexts.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace corv::cdwriter {

namespace {

// Two tables hold the wording of the CD writer: one is searched by number for messages, the other
// by the English label itself. A single language flag, set from the environment at start-up and
// changeable through SetGerman, decides which side of either table a lookup returns. Lookups read
// the flag at each call, so a switch affects later calls but not text already fetched. CdTextWith
// builds on CdText to put a value into a message. ShortenWithEllipsis stands apart from the tables
// and the flag: it trims any text to a width that its caller measures.
struct SText {
    // One of the ECdText values; it is the search key, so it must be unique, as a second entry
    // with the same number would not be reached.
    int id;
    // Both languages are string literals, so views of them stay valid for the whole run.
    const char* english;
    const char* german;
};

// The ids have gaps (134 is followed by 136, and 202 by 1000), so entries are found by searching
// and their order here has no effect. A new id in the enum needs an entry here too: without one
// the build still succeeds and CdText returns an empty text. Both languages of an entry must keep
// the same "%s", since the value is put in whichever one is chosen. In the file filters, the ";;"
// separators and the patterns in brackets must also match between the languages; just the
// descriptions are translated.
constexpr SText kTexts[] = {
    {kTxtColumnFile, "File", "Datei"},
    {kTxtColumnTime, "Time", "Zeit"},
    {kTxtColumnNo, "No", "Nr"},
    {kTxtFileCorrupted, "File corrupted or format not supported", "Datei beschädigt oder Format nicht unterstützt"},
    {kTxtFileAccess, "Error during accessing to the file", "Fehler beim Zugriff auf die Datei"},
    {kTxtFileRead, "Error during reading from the file", "Fehler beim Lesen der Datei"},
    {kTxtMono, "Mono", "Mono"},
    {kTxtStereo, "Stereo", "Stereo"},
    {kTxtChooseFolder, "Choose folder to load files from", "Ordner wählen, aus dem Dateien geladen werden"},
    {kTxtNotAudio, "This is not a valid audio file", "Dies ist keine gültige Audiodatei"},
    {kTxtOpenFilter,
     "Music Files (*.diz *.mid *.wav *.mp3 *.flac *.ogg *.aif *.aiff);;Corvanelle Files (*.diz);;"
     "MIDI Files (*.mid);;WAV Files (*.wav);;MP3 Files (*.mp3);;All Files (*)",
     "Musikdateien (*.diz *.mid *.wav *.mp3 *.flac *.ogg *.aif *.aiff);;Corvanelle-Dateien (*.diz);;"
     "MIDI-Dateien (*.mid);;WAV-Dateien (*.wav);;MP3-Dateien (*.mp3);;Alle Dateien (*)"},
    {kTxtProperties, "Properties", "Eigenschaften"},
    {kTxtPageFile, "File", "Datei"},
    {kTxtPageWave, "Wave", "Wave"},
    {kTxtPageInfo, "Info", "Info"},
    {kTxtSettings, "Settings", "Einstellungen"},
    {kTxtExclamation, "Exclamation", "Warnung"},
    {kTxtDriveNotTested,
     "Your CD-R driver was not tested by Tarquel.\nAll burn settings will be set to Auto.\nThis should allow you to "
     "burn CDs with no problems.",
     "Ihr CD-R-Laufwerk wurde von Tarquel nicht getestet.\nAlle Brenneinstellungen werden auf Automatisch "
     "gesetzt.\nDamit sollten Sie CDs ohne Probleme brennen können."},
    {kTxtBurnerInit,
     "Error during initialization of CD Burner component. Burning CD will be disabled.\n1. Check if CD-Writer is "
     "not used.\n2. Restart Corvanelle.\n3. Restart your computer.",
     "Fehler beim Initialisieren der Brennkomponente. Das Brennen von CDs wird deaktiviert.\n1. Prüfen Sie, ob der "
     "CD-Brenner nicht benutzt wird.\n2. Starten Sie Corvanelle neu.\n3. Starten Sie Ihren Computer neu."},
    {kTxtNotAvailable, "N/A", "k. A."},
    {kTxtDriveCdRom, "CD-ROM", "CD-ROM"},
    {kTxtDriveCdR, "CD-R", "CD-R"},
    {kTxtDriveCdRw, "CD-RW", "CD-RW"},
    {kTxtDriveDvdRom, "DVD-ROM", "DVD-ROM"},
    {kTxtDriveDvdRw, "DVD-RW", "DVD-RW"},
    {kTxtDriveCd, "CD Device", "CD-Gerät"},
    {kTxtDriveDvdR, "DVD-R", "DVD-R"},
    {kTxtDiscWriteOnce, "CD-ROM or WriteOnce Disc", "CD-ROM oder einmal beschreibbare Disc"},
    {kTxtDiscErasable, "Erasable Disc", "Löschbare Disc"},
    {kTxtDiscDvdRam, "DVD-RAM", "DVD-RAM"},
    {kTxtNoDisc, "No Disc", "Keine Disc"},
    {kTxtBlank, "Blank", "Leer"},
    {kTxtAppendable, "Appendable", "Erweiterbar"},
    {kTxtWriteProtected, "Write Protected", "Schreibgeschützt"},
    {kTxtUnknownStatus, "Unknown", "Unbekannt"},
    {kTxtNoFiles, "No files to burn.\nAdd files to the list using 'Add Files' or 'Add Folder' button.",
     "Keine Dateien zum Brennen.\nFügen Sie Dateien mit 'Dateien hinzufügen' oder 'Ordner hinzufügen' hinzu."},
    {kTxtSearching, "Searching: %s", "Suche: %s"},
    {kTxtNoOptimalSpeed, "Optimal speed could not be found. All values of speed are available.",
     "Keine optimale Geschwindigkeit gefunden. Alle Geschwindigkeiten sind verfügbar."},
    {kTxtAskFullErase, "Are you sure you want to full (slowly) erase the disc?\nThis operation cannot be interrupted.",
     "Wollen Sie die Disc wirklich vollständig (langsam) löschen?\nDieser Vorgang kann nicht unterbrochen werden."},
    {kTxtAskQuickErase,
     "Are you sure you want to quick (TOC only) erase the disc?\nThis operation cannot be interrupted.",
     "Wollen Sie die Disc wirklich schnell (nur TOC) löschen?\nDieser Vorgang kann nicht unterbrochen werden."},
    {kTxtBurnComplete, "Burn Complete!", "Brennen abgeschlossen!"},
    {kTxtEraseComplete, "Erase Complete!", "Löschen abgeschlossen!"},
    {kTxtFillBuffer, "Fill Buffer ...", "Puffer füllen ..."},
    {kTxtBurnTrack, "Burn Track ...", "Titel brennen ..."},
    {kTxtCloseTrack, "Close Track ...", "Titel abschließen ..."},
    {kTxtFinalizeDisc, "Finalize Disc ...", "Disc abschließen ..."},
    {kTxtEraseDisc, "Erase Disc ...", "Disc löschen ..."},
    {kTxtOperationFailed,
     "Operation failed.\n1. Check the disc and CD Writer.\n2. Restart Corvanelle.\n3. Restart your computer.",
     "Vorgang fehlgeschlagen.\n1. Prüfen Sie Disc und CD-Brenner.\n2. Starten Sie Corvanelle neu.\n3. Starten Sie "
     "Ihren Computer neu."},
    {kTxtOutOfMemory,
     "Out of memory.\n1. Close running applications.\n2. Restart Corvanelle.\n3. Restart your computer.",
     "Nicht genug Speicher.\n1. Schließen Sie laufende Anwendungen.\n2. Starten Sie Corvanelle neu.\n3. Starten Sie "
     "Ihren Computer neu."},
    {kTxtInvalidParameter, "Invalid parameter.\n1. Contact Tarquel.",
     "Ungültiger Parameter.\n1. Wenden Sie sich an Tarquel."},
    {kTxtTimeout, "Timeout.\n1. Contact Tarquel.", "Zeitüberschreitung.\n1. Wenden Sie sich an Tarquel."},
    {kTxtNotFit, "Data not fit to disc.\n1. Change settings.\n2. Try another disc.\n3. Contact Tarquel.",
     "Die Daten passen nicht auf die Disc.\n1. Ändern Sie die Einstellungen.\n2. Versuchen Sie eine andere Disc.\n3. "
     "Wenden Sie sich an Tarquel."},
    {kTxtUnderrun, "Buffer underrun.\n1. Change settings.\n2. Restart Corvanelle or computer.\n3. Contact Tarquel.",
     "Pufferunterlauf.\n1. Ändern Sie die Einstellungen.\n2. Starten Sie Corvanelle oder den Computer neu.\n3. "
     "Wenden Sie sich an Tarquel."},
    {kTxtDriveBusy, "Drive busy.\n1. Close running applications.\n2. Restart Corvanelle.\n3. Restart your computer.",
     "Laufwerk belegt.\n1. Schließen Sie laufende Anwendungen.\n2. Starten Sie Corvanelle neu.\n3. Starten Sie Ihren "
     "Computer neu."},
    {kTxtAskBurn, "Are you sure you want to start burning now?", "Wollen Sie jetzt wirklich mit dem Brennen beginnen?"},
    {kTxtNoRenderer,
     "No %s.\nConverting MIDI files into CD tracks will be disabled.\nInstall the missing part with Corvanelle's "
     "setup.",
     "Nicht vorhanden: %s.\nDas Umwandeln von MIDI-Dateien in CD-Titel wird deaktiviert.\nInstallieren Sie den "
     "fehlenden Teil mit Corvanelles Einrichtung."},
    {kTxtRendererMissing,
     "libcorvm2w.so is missing.\nConverting MIDI to CD tracks will be disabled.\nPlease reinstall Corvanelle.",
     "libcorvm2w.so fehlt.\nDas Umwandeln von MIDI in CD-Titel wird deaktiviert.\nBitte installieren Sie Corvanelle "
     "neu."},
    {kTxtRendererDamaged,
     "libcorvm2w.so is corrupted.\nConverting MIDI to CD tracks will be disabled.\nPlease reinstall Corvanelle.",
     "libcorvm2w.so ist beschädigt.\nDas Umwandeln von MIDI in CD-Titel wird deaktiviert.\nBitte installieren Sie "
     "Corvanelle neu."},
    {kTxtConversionDisabled, "Conversion from MIDI to WAVE is disabled. File:\n  %s\nwill not be added to the list.",
     "Die Umwandlung von MIDI in WAVE ist deaktiviert. Die Datei:\n  %s\nwird nicht in die Liste aufgenommen."},
    {kTxtWaveFilter, "WAV Files (*.wav)", "WAV-Dateien (*.wav)"},
    {kTxtAskConvert,
     "File:\n  %s\nneeds to be converted to a .WAV file before being burned to an audio CD.\nIf you continue, you "
     "will be asked for a target .WAV file name and location.",
     "Die Datei:\n  %s\nmuss vor dem Brennen auf eine Audio-CD in eine .WAV-Datei umgewandelt werden.\nWenn Sie "
     "fortfahren, werden Sie nach Name und Ort der .WAV-Datei gefragt."},
    {kTxtMidiUnreadable, "Error during reading MIDI file:\n  %s\nFile is missing or corrupted.",
     "Fehler beim Lesen der MIDI-Datei:\n  %s\nDie Datei fehlt oder ist beschädigt."},
    {kTxtWaveUnwritable, "Error during writing WAVE file:\n  %s\nCheck destination directory and free space.",
     "Fehler beim Schreiben der WAVE-Datei:\n  %s\nPrüfen Sie Zielordner und freien Speicherplatz."},
    {kTxtConversionStopped, "Conversion of file:\n  %s\nwas stopped. File will not be added to the list.",
     "Die Umwandlung der Datei:\n  %s\nwurde abgebrochen. Die Datei wird nicht in die Liste aufgenommen."},
    {kTxtConversionFailed,
     "Conversion of file:\n  %s\nfailed.\n1. Try to add this file again.\n2. Restart Corvanelle and try again.\n3. "
     "Restart your computer and try again.",
     "Die Umwandlung der Datei:\n  %s\nist fehlgeschlagen.\n1. Fügen Sie die Datei erneut hinzu.\n2. Starten Sie "
     "Corvanelle neu und versuchen Sie es erneut.\n3. Starten Sie Ihren Computer neu und versuchen Sie es erneut."},
    {kTxtAlreadyListed, "File:\n  %s\nis already on the list", "Die Datei:\n  %s\nist bereits in der Liste"},
    {kTxtScoreToMidiFailed,
     "Conversion of DIZ file:\n  %s\nto MIDI failed.\nTry to save DIZ file as MIDI in Corvanelle.",
     "Die Umwandlung der DIZ-Datei:\n  %s\nin MIDI ist fehlgeschlagen.\nSpeichern Sie die DIZ-Datei in Corvanelle "
     "als MIDI."},
    {kTxtQuestion, "Question", "Frage"},
    {kTxtCloseSession, "Close Session ...", "Sitzung abschließen ..."},
    {kTxtCaption, "Corvanelle's CD Writer", "Corvanelles CD-Brenner"},
    {kTxtInitializing, "Corvanelle CD Writer initializes your CD drivers.",
     "Corvanelles CD-Brenner initialisiert Ihre CD-Treiber."},
    {kTxtPleaseWait, "Please wait...", "Bitte warten..."},
    {kTxtDontShowAgain, "Don't show this message next time", "Diesen Hinweis nicht mehr anzeigen"},
    {kTxtContinue, "Continue", "Fortfahren"},
    {kTxtCancel, "Cancel", "Abbrechen"},
    {kTxtSpeedCaption, "Burning Speed", "Brenngeschwindigkeit"},
    {kTxtAuto, "Auto", "Automatisch"},
    {kTxtDiscImage, "Disc image %s", "Disc-Abbild %s"},
    {kTxtAskReplaceWave, "File:\n  %s\nalready exists. Replace it with the converted track?",
     "Die Datei:\n  %s\nbesteht bereits. Durch den umgewandelten Titel ersetzen?"},
};

// The first string of each pair is the key and is compared exactly, including case, colon and
// trailing blank: "Year: " is found, but "Year:" is not and would stay English. Changing a key
// here therefore means changing the text passed to UiText as well. The German side keeps the same
// trailing blank where a label has one, so that a value written directly behind it stays
// separated.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"Selected files", "Ausgewählte Dateien"},
    {"Properties", "Eigenschaften"},
    {"Move UP", "Nach OBEN"},
    {"Move DOWN", "Nach UNTEN"},
    {"Remove", "Entfernen"},
    {"Add files", "Dateien hinzufügen"},
    {"Add folder", "Ordner hinzufügen"},
    {"with subfolders", "mit Unterordnern"},
    {"Remove all", "Alle entfernen"},
    {"Sort by path", "Nach Pfad sortieren"},
    {"Disc drive", "Laufwerk"},
    {"Read max spead:", "Max. Lesegeschw.:"},
    {"Buffer size:", "Puffergröße:"},
    {"Burn method", "Brennmethode"},
    {"Only test burn", "Nur Testbrand"},
    {"Burn proof status", "Burn-Proof-Status"},
    {"Speed select", "Geschwindigkeit wählen"},
    {"Disc total", "Disc gesamt"},
    {"Type:", "Typ:"},
    {"Used space:", "Belegter Platz:"},
    {"Estimated space:", "Geschätzter Platz:"},
    {"Refresh", "Aktualisieren"},
    {"Eject", "Auswerfen"},
    {"Erase", "Löschen"},
    {"Quick erase", "Schnell löschen"},
    {"Break", "Abbrechen"},
    {"Burn new track", "Neuen Titel brennen"},
    {"Burn last track and Finalize CD", "Letzten Titel brennen und CD abschließen"},
    {"Close", "Schließen"},
    {"Selected speed:", "Gewählte Geschwindigkeit:"},
    {"Optimals", "Optimale"},
    {"All", "Alle"},
    {"Full path:", "Vollständiger Pfad:"},
    {"Size:", "Größe:"},
    {"Creation time: ", "Erstellt: "},
    {"Bitrate: ", "Bitrate: "},
    {"Bits per sample: ", "Bits pro Sample: "},
    {"Duration: ", "Dauer: "},
    {"Format: ", "Format: "},
    {"Frequency: ", "Frequenz: "},
    {"Channels: ", "Kanäle: "},
    {"Samples: ", "Samples: "},
    {"Title:", "Titel:"},
    {"Artist:", "Interpret:"},
    {"Album:", "Album:"},
    {"Year: ", "Jahr: "},
    {"Genre: ", "Genre: "},
    {"Copyright: ", "Copyright: "},
    {"Comments:", "Kommentare:"},
};

// The variables are tried in the order of precedence that POSIX gives them for messages, with
// LC_ALL overriding the other two.
bool LocaleIsGerman() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty settles the answer, even when it is not
        // German: LC_ALL=en_US.UTF-8 with LANG=de_DE.UTF-8 gives false. An empty one counts as
        // unset and the next is tried. Just the first two characters are compared, so "de",
        // "de_AT" and "de_DE.UTF-8" all pass; a shorter value such as "C" is compared whole and
        // fails.
        if (value != nullptr && *value != '\0')
            return std::string_view(value).substr(0, 2) == "de";
    }
    // With none of the three set, the texts are English.
    return false;
}

// Filled during static initialization, so the environment must be set before the library is loaded
// to have an effect here. Code that runs in another file's static initializer may come before this
// one and would then see false, that is, English. It is a plain bool without a lock: SetGerman
// must not run while another thread looks up texts.
bool g_german = LocaleIsGerman();

}  // namespace

// Reads the environment afresh at each call and ignores the flag, so after SetGerman it can differ
// from the language in use. SetGerman(GermanLocale()) brings the two back together.
bool GermanLocale() {
    return LocaleIsGerman();
}

// Texts already copied into windows or strings keep their old language; a caller that switches
// while they are shown has to fetch them again.
void SetGerman(bool german) {
    g_german = german;
}

// Walks the table from the top, which is short enough for a plain search. The returned view points
// into the table's literals, so the caller may keep it without copying, and it keeps its language
// after a later SetGerman.
std::string_view CdText(int id) {
    for (const SText& text : kTexts)
        if (text.id == id)
            return g_german ? text.german : text.english;
    // An unknown id gives an empty view rather than an error, so a wrong number shows up as a
    // blank text.
    return {};
}

// When English is chosen the table is not searched at all, so a label without an entry works the
// same as one with an entry.
std::string_view UiText(std::string_view english) {
    if (g_german)
        for (const auto& [text, german] : kLabels)
            if (text == english)
                return german;
    // This is the caller's own view, not one into the table: it is valid just as long as the
    // characters passed in, so a result made from a temporary string must be copied before that
    // string goes away.
    return english;
}

// For kTxtSearching and "/music/a.wav" the English result is "Searching: /music/a.wav". The
// template is copied first because the table's text is constant. An unknown id gives an empty
// string.
std::string CdTextWith(int id, std::string_view value) {
    std::string text(CdText(id));
    // A plain search and replace, not printf formatting, so percent signs in a path are harmless:
    // a "%s" inside `value` is not expanded, as the search is done once, before the value goes in.
    // A text without "%s" comes back unchanged and the value is dropped.
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace corv::cdwriter

namespace corv::cdwriter {

// `width`, `offset` and the results of `measure` must share one unit, such as pixels. With one
// unit per character, "abcdefgh", width 7 and offset 1, the whole text needs 9; three units for
// the dots and one for the offset leave 3, so the result is "abc...".
std::string ShortenWithEllipsis(const std::string& text, int width, int offset,
                                const std::function<int(const std::string&)>& measure) {
    // The full text is tested without the dots, so one that fits exactly is not shortened to make
    // room for them. An empty text is returned as it is, even if the offset alone exceeds the
    // width.
    if (text.empty() || measure(text) + offset <= width)
        return text;
    // Measured once, as the dots are the same in every round; their width is then added to that of
    // the remaining text instead of measuring the joined string.
    const int dots = measure("...");
    std::string shortened = text;
    // `measure` is called once per round, so a long text in a narrow column costs many calls. The
    // test for empty ends the loop when not even the dots fit.
    while (!shortened.empty() && measure(shortened) + dots + offset > width) {
        shortened.pop_back();
        // Never cut a UTF-8 sequence in two.
        while (!shortened.empty() && (static_cast<unsigned char>(shortened.back()) & 0xC0) == 0x80)
            shortened.pop_back();
        // A lead byte has its top two bits set and is worthless without the bytes after it: for
        // "aä", stored as 61 C3 A4, the first pop takes A4 and this one takes C3, leaving "a".
        if (!shortened.empty() && (static_cast<unsigned char>(shortened.back()) & 0xC0) == 0xC0)
            shortened.pop_back();
    }
    // If everything was removed, the result is the bare "...", which may then be wider than the
    // space given.
    return shortened + "...";
}

}  // namespace corv::cdwriter
