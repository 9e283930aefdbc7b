#pragma once
// SANE reads its configuration folder once for the life of a process: every scanning test of the process uses
// one private folder whose dll.conf enables the "test" backend (patterns, injected errors), whose devices SANE
// lists first, and the "pnm" backend (scans a page image file).

namespace corv::test {

// Points SANE_CONFIG_DIR at the process's private folder (made on the first call, removed at exit).
void UseSaneTestBackend();

}  // namespace corv::test
