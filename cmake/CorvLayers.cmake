# The layers of the program: one row per library target of src/, lowest first. This is the one source of what
# each library links and may include:
#   - corv_library() takes a target's links from its row, and gives the target an include root that shows only
#     its own folders, so a user sees the headers of the libraries it links and no others;
#   - the CTest test "layering" checks every #include under src/ against the rows (cmake/CheckLayering.cmake);
#   - the table in docs/ARCHITECTURE.md is generated from the rows, and the same test fails when it differs
#     (cmake -DWRITE_DOC=ON -P cmake/CheckLayering.cmake rewrites it).
#
# corv_layer(<target> FOLDERS <folders under src/> [LINKS <lower targets>] [NOTE "<outside libraries, remarks>"])
# (A note holds no semicolon: CMake would read it as a list.)
# A target may include its own folders and those of every target it links, directly or through them. A folder
# inside another target's folder (platform/gdi inside platform) belongs to the deeper row.
#
# Adding a library: add its row here, below every target it links, then call corv_library(<target> SOURCES ...)
# in its folder's CMakeLists.txt and regenerate the table.

corv_layer(corv_platform FOLDERS platform
           NOTE "libc, iconv")
corv_layer(corv_gdi FOLDERS platform/gdi LINKS corv_platform
           NOTE "no Qt")
corv_layer(corv_gdi_qt FOLDERS platform/gdi/qt LINKS corv_gdi
           NOTE "QtGui privately, Qt only in its .cpp files")
corv_layer(corv_desktop FOLDERS platform/desktop LINKS corv_platform
           NOTE "libcups privately: the print server's printers, and the desktop's default application for a file type, started with an argument list")
corv_layer(corv_audio FOLDERS platform/audio LINKS corv_platform
           NOTE "RtAudio privately: short sounds to the sound card, read from WAVE files, the block-wise wave output of the software instruments, and a capture sink for tests")
corv_layer(corv_base FOLDERS base LINKS corv_platform)
corv_layer(corv_timer FOLDERS timer LINKS corv_platform
           NOTE "the timer engine: a shared library the program loads by path (FluidSynth, RtMidi, RtAudio privately), sharing only platform/TimerAbi.h")
corv_layer(corv_midi2wave FOLDERS midi2wave LINKS corv_platform
           NOTE "the MIDI-to-WAVE converter: a shared library the program loads by path (FluidSynth privately), sharing only platform/Midi2WaveAbi.h")
corv_layer(corv_cdwriter_core FOLDERS cdwriter LINKS corv_platform
           NOTE "the CD writer's window-free logic: settings, tracks (libsndfile, libsamplerate, TagLib privately), the track list, the burn sequence and the burners (libburn, disc image, fake)")
corv_layer(corv_cdwriter FOLDERS cdwriter/dialog LINKS corv_cdwriter_core
           NOTE "the CD writer: a shared library the program loads by path, its dialog over Qt Widgets in the host's QApplication, sharing only platform/CdWriterAbi.h and platform/Midi2WaveAbi.h")
corv_layer(corv_properties FOLDERS properties LINKS corv_base
           NOTE "the typed property store of the application and its documents, and the INI settings store")
corv_layer(corv_doctables FOLDERS doctables LINKS corv_base corv_platform
           NOTE "the document tables the score header embeds: text styles, instrument templates, drum tracks")
corv_layer(corv_settings FOLDERS settings LINKS corv_properties
           NOTE "the shell's window-free helpers: profile values, folder paths, paper sizes, new-score settings")
corv_layer(corv_imaging FOLDERS imaging LINKS corv_platform
           NOTE "libtiff, poppler-cpp and SANE privately, none of their types in a header")
corv_layer(corv_score FOLDERS model symbols spans layout
           LINKS corv_base corv_doctables corv_imaging corv_properties corv_gdi
           NOTE "model, symbols, spanning markings and layout need each other, see below")
corv_layer(corv_midi FOLDERS midi LINKS corv_score
           NOTE "the MIDI model: parts, systems, tracks, measures, events and notes, twinned with the score")
corv_layer(corv_playback FOLDERS playback LINKS corv_midi
           NOTE "playback: the timer library binding, MIDI devices and channels, the event feeder, the play controller and the playback window (no Qt)")
corv_layer(corv_ocr FOLDERS ocr LINKS corv_imaging
           NOTE "text recognition: glyph features, the classifier tree and its generated model tables")
corv_layer(corv_recognition_driver FOLDERS recognition/driver LINKS corv_base corv_imaging corv_score
           NOTE "page analysis, the score builder and the recognition run over many pages")
corv_layer(corv_recognition_notes FOLDERS recognition/notes LINKS corv_recognition_driver corv_ocr
           NOTE "shape measures of the sign passes on one stave: stave zones, stroke runs, stem tables, chord diagrams")
corv_layer(corv_recognition_localizers FOLDERS recognition/localizers LINKS corv_recognition_notes
           NOTE "localizer managers, the page localizer and the sign stage the driver reaches through ISignStage")
corv_layer(corv_progress FOLDERS progress LINKS corv_base
           NOTE "progress tasks and the worker-to-UI question service, below the Qt line so recognition can report")
corv_layer(corv_musicxml FOLDERS interchange/musicxml LINKS corv_score corv_progress
           NOTE "the MusicXML export (a score part as a partwise file through its own XML text emitter) and import (expat privately, through a hardened element tree)")
corv_layer(corv_niff FOLDERS interchange/niff LINKS corv_score
           NOTE "NIFF files: the format's tables, the writer's chunk and tag tree, and the export of a score part laid out through the score painter")
corv_layer(corv_shell FOLDERS app/shell LINKS corv_progress corv_settings corv_score corv_midi corv_musicxml corv_niff
           corv_recognition_localizers
           NOTE "the shell's window-free logic: start-up, command line, file types, documents, open and save, the recognition run (no Qt)")
corv_layer(corv_editor FOLDERS editor LINKS corv_shell
           NOTE "the score editor behind a score view: current position, hit testing, selection, mouse drags (no Qt)")
corv_layer(corv_ui FOLDERS app/ui LINKS corv_shell corv_gdi_qt corv_playback
           NOTE "our thin layer over Qt Widgets, Qt Network and Qt Svg; draws through the QPainter device context")
corv_layer(corv_view FOLDERS view LINKS corv_ui corv_editor corv_playback
           NOTE "the score view over Qt Widgets (off-screen page, printing through Qt Print Support, Caps Lock from X11 privately, the played notes it lights) and the undo and redo drop-down lists")
corv_layer(corv_app FOLDERS app/main LINKS corv_view corv_desktop corv_audio corv_playback
           NOTE "the application object, main window and dialogs, printing through Qt Print Support, and the program corvanelle")
