// Linked into the test programs that render text. fontconfig keeps its configuration caches for the life of the
// process and never frees them; LeakSanitizer would report them at exit although nothing of ours leaks.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
